#pragma once

#include "platform/component.h"

namespace wabah::players {

// Shifts its pawn by the arrow keys: the "Horizontal" and "Vertical" input axes times `speed`
// world units per second. It does not ask who controls the pawn; the scene removes it from pawns
// the local peer does not control.
class PlayerMovement : public platform::Cloneable<PlayerMovement> {
 public:
  // World units per second at full key deflection.
  float speed = 10.0f;

 protected:
  void Update(float dt) override;
};

}  // namespace wabah::players
