#pragma once

#include "platform/component.h"
#include "platform/selectable.h"
#include "platform/signal.h"

namespace wabah::platform {

// An on/off control.
class Toggle : public Cloneable<Toggle, Selectable> {
 public:
  bool IsOn() const { return isOn_; }
  // The change listeners run when the state changes.
  void SetIsOn(bool isOn);
  void SetIsOnWithoutNotify(bool isOn);
  // The player pressed it: flips the state if the toggle accepts input.
  bool Press();
  Signal<bool>& OnValueChanged() { return onValueChanged_; }

 private:
  bool isOn_ = false;
  Signal<bool> onValueChanged_;
};

}  // namespace wabah::platform
