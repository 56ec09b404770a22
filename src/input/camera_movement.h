#pragma once

#include "platform/component.h"

namespace wabah::platform {
class Camera;
}

namespace wabah::input {

// The on-screen camera buttons: step the board camera up, down, left or right, and set the zoom.
// Sits on the camera's own object. At orthographic size 20 (the zoomed-out view) the steps do
// nothing; the button bounds are tested before a step, so one step may end past them, and the
// GestureDetector's pan bounds and zoom clamp bring the camera back at its next frame.
class CameraMovement : public platform::Component {
 public:
  // Step sizes and zoom values are bound on the buttons by the scene builder.
  void _OnCameraMoveVertical(float yAxis);
  void _OnCameraMoveHorizontal(float xAxis);
  // Sets the orthographic size; from 20 on the view is recentred on the board.
  void _OnZoom(int big);

 protected:
  void Awake() override;

 private:
  bool StepsAllowed() const;

  platform::Camera* myCamera = nullptr;
};

}  // namespace wabah::input
