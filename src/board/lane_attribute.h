#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::platform {
class Camera;
class SceneObject;
class Sprite;
}  // namespace wabah::platform

namespace wabah::board {

class AllLane;

// One rail lane between two places of the board: whether it is built, with its picture (full
// opacity while built, faded while not). Tapping the lane opens the lane panel on it.
class LaneAttribute : public platform::Component {
 public:
  static constexpr float kUnbuiltOpacity = 0.2f;

  bool isLaneActive = false;
  // What the lane panel calls it ("Jalur Semarang – Surabaya").
  std::string laneName;
  AllLane* al = nullptr;
  // The index in the panel's ListEveryLane, set by the panel at start-up; -1 until then.
  int id = -1;
  // The city and region panels, hidden when the lane is tapped.
  platform::SceneObject* cityChangePanel = nullptr;
  platform::SceneObject* regionChangePanel = nullptr;
  platform::Sprite* picture = nullptr;
  platform::Camera* mainCamera = nullptr;

  // Draws the lane as built or not.
  void ShowBuilt();

 protected:
  void Awake() override;
  // The tap passes the board tap gate, then opens the panel on this lane with the camera just above it.
  void OnTap() override;
};

}  // namespace wabah::board
