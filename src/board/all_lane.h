#pragma once

#include <cstdint>
#include <vector>

#include "board/view_memory.h"
#include "platform/component.h"

namespace wabah::platform {
class Camera;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::players {
class PlayerAll;
}  // namespace wabah::players

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::board {

class LaneAttribute;

// The lane panel and the list of every lane: it shows the lane tapped last and carries the
// controls that build it (one rail piece from the roster's supply) and take it down (the piece
// back). Both are table changes that run on every peer in the room's order; lane ids that arrive
// in an action are checked.
//
// The component sits on an object that stays active while the panel is hidden; `panel` is the part
// that is shown and hidden.
class AllLane : public platform::Component {
 public:
  AllLane();

  // Every lane in the same order on every peer: the index is the lane id.
  std::vector<LaneAttribute*> ListEveryLane;
  LaneAttribute* activeLane = nullptr;
  // Shown while the shown lane is built.
  platform::SceneObject* railActive = nullptr;
  // The shown lane's name.
  platform::Text* laneNamePanel = nullptr;
  players::PlayerAll* pa = nullptr;
  net::NetIdentity* pv = nullptr;
  input::GestureDetector* gd = nullptr;
  platform::SceneObject* panel = nullptr;
  platform::Camera* mainCamera = nullptr;

  // The tap on lane `idLane`: the panel shows it and opens.
  void ToggleLane(int idLane);
  // Hides the panel and returns the camera to the view the lane tap left.
  void _OnCloseLanePanel();
  // The view before a lane tap focused the camera (see ViewMemory).
  void RememberView(const platform::Camera& camera);
  // Send only what can happen: a build of an unbuilt lane with a rail piece in the supply, a
  // take-down of a built one. The sender's indicator changes at once.
  void _OnButtonBuildLane();
  void _OnButtonDestroyLane();

  void RPC_BuildLane(int32_t idx);
  void RPC_DestroyLane(int32_t idx);
  // Flips the lane under the build's supply rule; no operation sends it.
  void RPC_ToggleLane(int32_t idx);

 protected:
  void Awake() override;

 private:
  LaneAttribute* LaneOf(int32_t idx, const char* action);
  void Build(LaneAttribute& lane);
  void TakeDown(LaneAttribute& lane);
  void ShowSupply();
  void SendLane(const char* action);

  ViewMemory view_;
};

}  // namespace wabah::board
