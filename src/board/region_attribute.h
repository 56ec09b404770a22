#pragma once

#include "platform/component.h"

namespace wabah::platform {
class Camera;
class SceneObject;
class Sprite;
class WorldText;
}  // namespace wabah::platform

namespace wabah::players {
class PlayerAll;
}  // namespace wabah::players

namespace wabah::board {

class RegionChangePanel;

// One region of the archipelago: its count of water-purification tokens and whether it holds the
// prevention token, with the board objects that show them. Tapping the region (its marker) opens
// the region panel on it. The scene builder sets the references; the region's counts change only
// through the region panel's handlers.
class RegionAttribute : public platform::Component {
 public:
  // The water-purification marker: full opacity while the region holds a token, 30 % otherwise.
  platform::Sprite* purifyWater = nullptr;
  // Where the prevention token stands in this region.
  platform::SceneObject* preventionTokenSpot = nullptr;
  // The count label, shown while the count is at least 1.
  platform::WorldText* waterQtyText = nullptr;
  int waterQty = 0;
  bool preventionTokenStatus = false;
  RegionChangePanel* rcp = nullptr;
  // The city and lane panels, hidden when the region is tapped.
  platform::SceneObject* cityChangePanel = nullptr;
  platform::SceneObject* laneChangePanel = nullptr;
  players::PlayerAll* pa = nullptr;
  platform::Camera* mainCamera = nullptr;
  // The index in the panel's allregion, set by the panel at start-up; -1 until then.
  int id = -1;

  // Shows `waterQty` on the board: the marker's opacity and the label.
  void ShowWater();

 protected:
  void Awake() override;
  // The tap passes the board tap gate, then opens the panel on this region with the camera on it.
  void OnTap() override;
};

}  // namespace wabah::board
