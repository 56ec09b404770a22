/*
 * Opens the lane panel when a lane is tapped, moves the camera to that lane and fades the picture
 * of a lane that isn't built. ShowBuilt only draws, so it has to be called after isLaneActive
 * changes.
 */
#include "board/lane_attribute.h"

#include "board/all_lane.h"
#include "input/board_tap_gate.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/sprite.h"

namespace wabah::board {
namespace {

constexpr float kFocusSize = 5;
constexpr float kCameraZ = -10;
// The view sits this far above the lane, so the panel does not cover it.
constexpr float kAboveLane = 0.5f;

}  // namespace

void LaneAttribute::Awake() {
  if (!mainCamera) mainCamera = FindObjectOfType<platform::Camera>();
  if (!picture) picture = GetComponent<platform::Sprite>();
}

void LaneAttribute::OnTap() {
  if (!al || !input::BoardTapGate(al->gd)) return;
  // Comes before the camera moves, or the focused view would be remembered.
  if (mainCamera) al->RememberView(*mainCamera);
  al->ToggleLane(id);
  if (cityChangePanel) cityChangePanel->SetActive(false);
  if (regionChangePanel) regionChangePanel->SetActive(false);
  if (mainCamera) {
    const platform::Vector3 at = Object().Position();
    mainCamera->SetOrthographicSize(kFocusSize);
    // A lane at (3, 2) puts the camera at (3, 2.5), so the lane sits below the middle.
    mainCamera->SetPosition({at.x, at.y + kAboveLane, kCameraZ});
  }
}

void LaneAttribute::ShowBuilt() {
  if (!picture) return;
  platform::Color color = picture->GetColor();
  color.a = isLaneActive ? 1.0f : kUnbuiltOpacity;
  picture->SetColor(color);
}

}  // namespace wabah::board
