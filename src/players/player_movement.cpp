/*
 * Scales both input axes by speed and frame time, so the pace does not depend on frame rate: full
 * deflection at speed 10 over 0.02 s moves 0.2 units.
 */
#include "players/player_movement.h"

#include "platform/app.h"
#include "platform/scene_object.h"

namespace wabah::players {

void PlayerMovement::Update(float dt) {
  const platform::Input& input = GetApp().GetInput();
  const float h = input.GetAxis("Horizontal") * speed * dt;
  const float v = input.GetAxis("Vertical") * speed * dt;
  if (h != 0) Object().Translate({h, 0, 0});
  if (v != 0) Object().Translate({0, v, 0});
}

}  // namespace wabah::players
