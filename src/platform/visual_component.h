#pragma once

#include <cstdint>

#include "platform/component.h"

namespace wabah::platform {

// A component a front end shows: an interface element or a board picture. Each visible change
// bumps the element's revision and the scene's change generation, so a front end redraws only
// what changed.
class VisualComponent : public Component {
 public:
  uint64_t Revision() const { return revision_; }

 protected:
  VisualComponent() = default;
  VisualComponent(const VisualComponent&) = default;
  void MarkChanged();

 private:
  uint64_t revision_ = 0;
};

}  // namespace wabah::platform
