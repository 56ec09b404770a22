/*
 * Moves the board camera by button steps and sets its zoom. Each step changes one axis and puts z
 * back to the fixed camera distance. If Awake finds no camera on the object, the buttons do
 * nothing.
 */
#include "input/camera_movement.h"

#include "input/gesture_detector.h"
#include "platform/camera.h"
#include "platform/scene_object.h"

namespace wabah::input {

namespace {

// How far the buttons may step the camera from the board's centre.
constexpr float kBottom = -10;
constexpr float kTop = 14;
constexpr float kLeft = -26;
constexpr float kRight = 26;

}  // namespace

void CameraMovement::Awake() { myCamera = GetComponent<platform::Camera>(); }

bool CameraMovement::StepsAllowed() const {
  return myCamera && myCamera->OrthographicSize() < GestureDetector::kZoomedOutSize;
}

void CameraMovement::_OnCameraMoveVertical(float yAxis) {
  if (!StepsAllowed()) return;
  platform::Vector3 p = myCamera->Position();
  // Only the side being moved towards is tested, so a camera past a bound can still step back. At
  // y = 13 a step of 4 is allowed and ends at 17; the next step up is refused.
  if ((yAxis < 0 && p.y > kBottom) || (yAxis > 0 && p.y < kTop)) {
    myCamera->SetPosition({p.x, p.y + yAxis, GestureDetector::kCameraZ});
  }
}

void CameraMovement::_OnCameraMoveHorizontal(float xAxis) {
  if (!StepsAllowed()) return;
  platform::Vector3 p = myCamera->Position();
  if ((xAxis < 0 && p.x > kLeft) || (xAxis > 0 && p.x < kRight)) {
    myCamera->SetPosition({p.x + xAxis, p.y, GestureDetector::kCameraZ});
  }
}

void CameraMovement::_OnZoom(int big) {
  if (!myCamera) return;
  myCamera->SetOrthographicSize(static_cast<float>(big));
  if (myCamera->OrthographicSize() >= GestureDetector::kZoomedOutSize) {
    myCamera->SetPosition({0, 0, GestureDetector::kCameraZ});
  }
}

}  // namespace wabah::input
