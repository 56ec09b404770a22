/*
 * Turns a tap on a lane into a shown panel, and a press of its buttons into an action sent through
 * the room. The button handlers check the local state and change only the indicator; the lane and
 * the rail supply change when the RPC_ handler runs. Those handlers check the id and the state
 * again, because other actions may have run in between.
 */
#include "board/all_lane.h"

#include <string>

#include "board/lane_attribute.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "players/player_all.h"

namespace wabah::board {

// These strings must match the ones the button handlers pass to SendLane.
AllLane::AllLane() {
  RegisterAction("RPC_BuildLane", &AllLane::RPC_BuildLane);
  RegisterAction("RPC_DestroyLane", &AllLane::RPC_DestroyLane);
  RegisterAction("RPC_ToggleLane", &AllLane::RPC_ToggleLane);
}

void AllLane::Awake() {
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
  // A null entry is skipped but keeps its place: with entry 1 null, the third lane still gets id
  // 2.
  for (size_t i = 0; i < ListEveryLane.size(); ++i) {
    if (ListEveryLane[i]) ListEveryLane[i]->id = static_cast<int>(i);
  }
  if (!pv) pv = GetComponent<net::NetIdentity>();
  if (!pa) pa = FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include);
}

void AllLane::ToggleLane(int idLane) {
  LaneAttribute* lane = LaneOf(idLane, "ToggleLane");
  if (!lane) return;
  activeLane = lane;
  if (laneNamePanel) laneNamePanel->SetText(lane->laneName);
  if (railActive) railActive->SetActive(lane->isLaneActive);
  if (panel) panel->SetActive(true);
  if (gd) gd->isPanelOpen = true;
}

void AllLane::_OnCloseLanePanel() {
  if (panel) panel->SetActive(false);
  if (gd) gd->isPanelOpen = false;
  view_.Return(mainCamera);
}

// ToggleLane opens the panel, so calling this after it would report the panel as already open even
// on a first tap.
void AllLane::RememberView(const platform::Camera& camera) { view_.Remember(camera, panel && panel->IsActive()); }

// activeLane is not checked here; both callers return early when it is null.
void AllLane::SendLane(const char* action) {
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (room && pv) room->Send(*pv, action, net::ActionTarget::AllViaServerBuffered, activeLane->id);
}

void AllLane::_OnButtonBuildLane() {
  if (!activeLane || activeLane->isLaneActive || !pa || pa->amountRail < 1) return;
  if (railActive) railActive->SetActive(true);
  SendLane("RPC_BuildLane");
}

void AllLane::_OnButtonDestroyLane() {
  if (!activeLane || !activeLane->isLaneActive) return;
  if (railActive) railActive->SetActive(false);
  SendLane("RPC_DestroyLane");
}

// Returns null, after logging the refused action, for a negative id, one past the end or an empty
// entry.
LaneAttribute* AllLane::LaneOf(int32_t idx, const char* action) {
  if (idx >= 0 && static_cast<size_t>(idx) < ListEveryLane.size() && ListEveryLane[idx]) return ListEveryLane[idx];
  WriteLog(std::string(action) + " ignored: lane id " + std::to_string(idx) + " is not one of the " +
           std::to_string(ListEveryLane.size()) + " lanes");
  return nullptr;
}

void AllLane::ShowSupply() {
  if (pa && pa->rail) pa->rail->SetText(std::to_string(pa->amountRail));
}

// Tests the supply again: with one piece left and builds of two lanes under way, the first takes
// it to 0 and the second changes nothing.
void AllLane::Build(LaneAttribute& lane) {
  if (!pa || pa->amountRail < 1) return;
  lane.isLaneActive = true;
  lane.ShowBuilt();
  pa->amountRail -= 1;
}

// Only a built lane gives its piece back, so two take-downs of one lane raise a supply of 3 to 4,
// not 5.
void AllLane::TakeDown(LaneAttribute& lane) {
  if (!pa || !lane.isLaneActive) return;
  lane.isLaneActive = false;
  lane.ShowBuilt();
  pa->amountRail += 1;
}

void AllLane::RPC_BuildLane(int32_t idx) {
  LaneAttribute* lane = LaneOf(idx, "RPC_BuildLane");
  if (!lane) return;
  // Two builds of one lane at once: the second finds it built and leaves the supply alone.
  if (!lane->isLaneActive) Build(*lane);
  ShowSupply();
}

void AllLane::RPC_DestroyLane(int32_t idx) {
  LaneAttribute* lane = LaneOf(idx, "RPC_DestroyLane");
  if (!lane) return;
  TakeDown(*lane);
  ShowSupply();
}

void AllLane::RPC_ToggleLane(int32_t idx) {
  LaneAttribute* lane = LaneOf(idx, "RPC_ToggleLane");
  if (!lane) return;
  if (lane->isLaneActive) {
    TakeDown(*lane);
  } else {
    Build(*lane);
  }
  ShowSupply();
}

}  // namespace wabah::board
