/*
 * Routes presses and notifying changes through one silent setter.
 */
#include "platform/toggle.h"

namespace wabah::platform {

void Toggle::SetIsOnWithoutNotify(bool isOn) {
  if (isOn == isOn_) return;
  isOn_ = isOn;
  MarkChanged();
}

void Toggle::SetIsOn(bool isOn) {
  // Tested here as well, since the silent setter returns nothing.
  if (isOn == isOn_) return;
  SetIsOnWithoutNotify(isOn);
  onValueChanged_.Invoke(isOn_);
}

bool Toggle::Press() {
  if (!AcceptsInput()) return false;
  SetIsOn(!isOn_);
  return true;
}

}  // namespace wabah::platform
