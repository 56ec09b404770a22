#pragma once

#include "platform/component.h"
#include "platform/vector3.h"

namespace wabah::platform {
class Camera;
class SceneObject;
}  // namespace wabah::platform

namespace wabah::input {

// Turns pointer input into moves of the board camera: dragging pans, pinching with two fingers or
// turning the wheel zooms, and the camera is held inside pan bounds that shrink as the view zooms
// out, down to the single point (0, 0) at orthographic size 20. It also owns the two flags every
// tappable board object is gated by (see BoardTapGate): `canClick` says the current press is still
// short enough to be a tap, `isPanelOpen` says a panel covers the board. Panels write
// `isPanelOpen`; this component only reads it.
//
// The scene builder sets the fields below before the first frame; `myCamera` must be the camera
// the pan moves. The bounds formulas assume maxZoom <= 20 and each Min multiplier <= its Max.
//
// Pointer events on board objects are delivered before Update, so a release is judged by
// `canClick` as it stood after the previous frame: a press released before `timeToDrag` has passed
// is a click, a longer one (moving or not) is a drag.
class GestureDetector : public platform::Component {
 public:
  // The orthographic size at which the pan bounds collapse to the board's centre.
  static constexpr float kZoomedOutSize = 20;
  // The camera's distance in front of the board.
  static constexpr float kCameraZ = -10;

  platform::Camera* myCamera = nullptr;
  float minZoom = 5;
  float maxZoom = 20;
  // Shown while the current press counts as a drag; may be null.
  platform::SceneObject* disabler = nullptr;
  // With s the orthographic size: multMinX * (20 - s) <= x <= multMaxX * (20 - s), likewise y.
  float multMinX = -1;
  float multMinY = -1;
  float multMaxX = 1;
  float multMaxY = 1;
  bool isPanelOpen = false;
  bool canClick = true;
  // Seconds the current press has lasted, and the length from which it is a drag.
  float timerDrag = 0;
  float timeToDrag = 0.2f;

 protected:
  void Update(float dt) override;

 private:
  // Orthographic size = clamp(size - increment, minZoom, maxZoom): a positive increment zooms in.
  void Zoom(float increment);
  void ClampToPanBounds();
  void SetDisablerShown(bool shown);

  // The board point under the primary pointer when it went down.
  platform::Vector3 InitialTouch;
};

}  // namespace wabah::input
