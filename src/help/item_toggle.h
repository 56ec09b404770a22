#pragma once

#include <vector>

#include "platform/component.h"

namespace wabah::platform {
class Toggle;
}  // namespace wabah::platform

namespace wabah::help {

// Whether any toggle of a group is on.
class ItemToggle : public platform::Component {
 public:
  std::vector<platform::Toggle*> AllToggle;
  bool oneToggleActive = false;

  // Scans the toggles in order: true at the first one on; each one found off before it sets false.
  // An empty group leaves the flag as it was.
  void _OnCheckOneToggleActive();
};

}  // namespace wabah::help
