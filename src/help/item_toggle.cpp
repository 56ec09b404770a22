/*
 * Scans a group of toggles up to the first one on; a null entry counts as off.
 */
#include "help/item_toggle.h"

#include "platform/toggle.h"

namespace wabah::help {

void ItemToggle::_OnCheckOneToggleActive() {
  for (platform::Toggle* toggle : AllToggle) {
    if (toggle && toggle->IsOn()) {
      oneToggleActive = true;
      return;
    }
    oneToggleActive = false;
  }
}

}  // namespace wabah::help
