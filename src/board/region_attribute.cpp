/*
 * Opens the region panel when a region is tapped, hides the city and lane panels and centres the
 * camera on the water marker. ShowWater only draws, so it has to be called after waterQty changes.
 */
#include "board/region_attribute.h"

#include <string>

#include "board/region_change_panel.h"
#include "input/board_tap_gate.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/sprite.h"
#include "platform/world_text.h"
#include "players/player_all.h"

namespace wabah::board {
namespace {

constexpr float kFocusSize = 5;
constexpr float kCameraZ = -10;
constexpr float kEmptyOpacity = 0.3f;

}  // namespace

void RegionAttribute::Awake() {
  if (!pa) pa = FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include);
  if (!mainCamera) mainCamera = FindObjectOfType<platform::Camera>();
}

void RegionAttribute::OnTap() {
  if (!rcp || !input::BoardTapGate(rcp->gd)) return;
  // Comes before the panel opens and the camera moves, so that the view from before the tap is the
  // one remembered.
  if (mainCamera) rcp->RememberView(*mainCamera);
  rcp->_OnOpenRegionChangePanel();
  if (cityChangePanel) cityChangePanel->SetActive(false);
  if (laneChangePanel) laneChangePanel->SetActive(false);
  rcp->ShowRegion(*this);
  if (mainCamera && purifyWater) {
    const platform::Vector3 at = purifyWater->Object().Position();
    mainCamera->SetOrthographicSize(kFocusSize);
    mainCamera->SetPosition({at.x, at.y, kCameraZ});
  }
}

void RegionAttribute::ShowWater() {
  // One test drives both signs: at 0 the marker fades and the label is hidden, from 1 both show
  // fully.
  const bool holdsWater = waterQty > 0;
  if (purifyWater) {
    platform::Color color = purifyWater->GetColor();
    color.a = holdsWater ? 1.0f : kEmptyOpacity;
    purifyWater->SetColor(color);
  }
  if (waterQtyText) {
    waterQtyText->SetText(std::to_string(waterQty));
    waterQtyText->Object().SetActive(holdsWater);
  }
}

}  // namespace wabah::board
