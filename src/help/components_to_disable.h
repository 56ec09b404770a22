#pragma once

#include <vector>

#include "platform/component.h"

namespace wabah::help {

// On a networked pawn: the components only the local peer's own pawn keeps. Every other peer's
// copy of the pawn loses them before its first frame.
class ComponentsToDisable : public platform::Cloneable<ComponentsToDisable> {
 public:
  explicit ComponentsToDisable(std::vector<platform::Component*> components = {})
      : componentsToDisable(std::move(components)) {}

 protected:
  void Start() override;

 private:
  std::vector<platform::Component*> componentsToDisable;
};

}  // namespace wabah::help
