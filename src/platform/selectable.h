#pragma once

#include "platform/visual_component.h"

namespace wabah::platform {

// An interface control the player can operate. A control that is not interactable, or not active
// and enabled, ignores the player; the front end greys it out.
class Selectable : public VisualComponent {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Interactable, active and enabled: the player's operations take effect.
  bool AcceptsInput() const { return interactable_ && IsActiveAndEnabled(); }

 protected:
  Selectable() = default;
  Selectable(const Selectable&) = default;

 private:
  bool interactable_ = true;
};

}  // namespace wabah::platform
