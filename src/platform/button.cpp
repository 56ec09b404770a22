/*
 * Runs the click listeners only while the control accepts input.
 */
#include "platform/button.h"

namespace wabah::platform {

bool Button::Click() {
  if (!AcceptsInput()) return false;
  onClick_.Invoke();
  return true;
}

}  // namespace wabah::platform
