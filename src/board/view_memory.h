#pragma once

#include <optional>

#include "platform/vector3.h"

namespace wabah::platform {
class Camera;
}  // namespace wabah::platform

namespace wabah::board {

// The view a board tap leaves: the camera's size and position before it focused the tapped piece.
// A panel's close control goes back to it, so closing a panel returns the player to the part of
// the board they were looking at.
class ViewMemory {
 public:
  // Keeps the camera's view; while `panelOpen` and a view is kept already (taps on further pieces
  // while the panel is open), the first one stays.
  void Remember(const platform::Camera& camera, bool panelOpen);
  // Back to the kept view, which is then forgotten; nothing when none is kept.
  void Return(platform::Camera* camera);

 private:
  struct View {
    float size = 0;
    platform::Vector3 position;
  };
  std::optional<View> view_;
};

}  // namespace wabah::board
