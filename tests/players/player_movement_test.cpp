// The keyboard mover: arrow keys (and WASD) shift the pawn by speed × frame time on each axis.

#include "players/player_movement.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/app.h"
#include "platform/key.h"
#include "platform/scene.h"

namespace wabah::players {
namespace {

using platform::Key;
using platform::Vector3;

TEST(PlayerMovementTest, HeldKeysMoveThePawnBySpeedTimesFrameTimeOnEachAxis) {
  struct Case {
    std::vector<Key> held;
    Vector3 moved;
  };
  // Speed 10 over a quarter second: 2.5 world units at full deflection.
  const Case cases[]{
      {{}, {0, 0, 0}},
      {{Key::RightArrow}, {2.5f, 0, 0}},
      {{Key::LeftArrow, Key::UpArrow}, {-2.5f, 2.5f, 0}},
      {{Key::DownArrow}, {0, -2.5f, 0}},
      {{Key::RightArrow, Key::LeftArrow}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    platform::App app(1);
    platform::SceneObject& pawn = app.GetScene().CreateObject("Pawn");
    pawn.SetPosition({1, 2, 0});
    pawn.AddComponent<PlayerMovement>();
    for (Key key : c.held) app.GetInput().KeyDown(key);
    app.Frame(0.25f);
    EXPECT_EQ(pawn.Position(), (Vector3{1 + c.moved.x, 2 + c.moved.y, 0})) << c.held.size() << " keys";
  }
}

}  // namespace
}  // namespace wabah::players
