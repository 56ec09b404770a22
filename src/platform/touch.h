#pragma once

#include "platform/vector2.h"

namespace wabah::platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen as the game sees it in the current frame.
struct Touch {
  int id = 0;
  Vector2 position;
  // Movement since the previous frame, in pixels.
  Vector2 delta;
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace wabah::platform
