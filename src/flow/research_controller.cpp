/*
 * Counts completed researches, runs the research panel and declares the victory. The two click
 * methods only send an action; the count and the marker change together in the RPC methods when it
 * arrives. A marker is active while its research is open, which makes it both the picture and the
 * record that GameTableJson reads. _OnCheckWin compares the count with the goal on each peer, and
 * the room master then sends its play time for the closing texts.
 */
#include "flow/research_controller.h"

#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "input/board_tap_gate.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "rooms/room_controller.h"

namespace wabah::flow {

ResearchController::ResearchController() {
  RegisterAction("RPC_ResearchMinus", &ResearchController::RPC_ResearchMinus);
  RegisterAction("RPC_ResearchPlus", &ResearchController::RPC_ResearchPlus);
  RegisterAction("RPC_SyncAllTime", &ResearchController::RPC_SyncAllTime);
}

void ResearchController::Awake() {
  if (!pv) pv = GetComponent<net::NetIdentity>();
  if (!sm) sm = FindObjectOfType<audio::SoundManager>(platform::FindInactive::Include);
  if (!pr) pr = rooms::RoomController::room(GetApp());
  // The count restarts at zero and then moves by one with each marker that is switched.
  totalResearch = 0;
  ShowCount();
}

std::string ResearchController::RollingText(const std::string& time) {
  return "TIDAK ADA PERJUANGAN YANG SIA-SIA\nselama " + time +
         ", kita bersama\nmenyusun strategi.\ndengan kemampuan kita masing-masing\nkita telah berhasil\nmelawan "
         "pergerakan penyebaran\nvirus, bakteri dan segala penyakit,\ndi bumi kita tercinta\nINDONESIA";
}

// ---- research -----------------------------------------------------------------------------------

void ResearchController::_OnClickResearchpMinus(int researchId) {
  // Nothing changes on this peer yet; without a room or a network identity the click has no
  // effect.
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (room && pv) room->Send(*pv, "RPC_ResearchMinus", net::ActionTarget::AllViaServerBuffered, researchId);
}

void ResearchController::_OnClickResearchpPlus(int researchId) {
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (room && pv) room->Send(*pv, "RPC_ResearchPlus", net::ActionTarget::AllViaServerBuffered, researchId);
}

platform::SceneObject* ResearchController::MarkerOf(int32_t researchId, const char* action) {
  // The range is tested before the slot is read, as the id arrives over the network. A bad id or
  // an empty slot is logged under the action's name and gives null, on which both callers stop.
  if (researchId >= 0 && static_cast<size_t>(researchId) < activeResearch.size() && activeResearch[researchId]) {
    return activeResearch[researchId];
  }
  WriteLog(std::string(action) + " ignored: research id " + std::to_string(researchId) + " is not one of the " +
           std::to_string(activeResearch.size()) + " researches");
  return nullptr;
}

void ResearchController::RPC_ResearchMinus(int32_t researchId) {
  platform::SceneObject* marker = MarkerOf(researchId, "RPC_ResearchMinus");
  // The marker's state guards against counting twice. If two players complete the same research at
  // a count of 1, the first action makes it 2 and hides the marker; the second finds it hidden and
  // returns.
  if (!marker || !marker->IsActive()) return;
  totalResearch += 1;
  marker->SetActive(false);
  ShowCount();
  if (sm) sm->PlayClip(sm->research);
}

void ResearchController::RPC_ResearchPlus(int32_t researchId) {
  platform::SceneObject* marker = MarkerOf(researchId, "RPC_ResearchPlus");
  // The reverse guard: only a completed research can be reopened, so repeated requests do not
  // lower the count further.
  if (!marker || marker->IsActive()) return;
  totalResearch -= 1;
  marker->SetActive(true);
  ShowCount();
}

void ResearchController::ShowCount() {
  if (countText) {
    countText->SetText("Riset selesai: " + std::to_string(totalResearch) + "/" + std::to_string(kResearchesToWin));
  }
}

void ResearchController::OnTap() {
  if (input::BoardTapGate(FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include))) {
    _OnOpenResearchPanel();
  }
}

void ResearchController::_OnOpenResearchPanel() {
  if (researchPanel) researchPanel->SetActive(true);
  // The detector's flag has to follow the panel, so opening sets it and closing clears it, even if
  // no panel object is linked.
  if (auto* gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include)) gd->isPanelOpen = true;
}

void ResearchController::_OnCloseResearchPanel() {
  if (researchPanel) researchPanel->SetActive(false);
  if (auto* gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include)) gd->isPanelOpen = false;
}

// ---- victory ------------------------------------------------------------------------------------

void ResearchController::_OnCheckWin() {
  if (totalResearch < kResearchesToWin) return;
  const GameManager* gm = GameManager::instance(GetApp());
  const std::string time = gm ? gm->ClockText() : GameManager::TimeString(0);
  // Called directly, so the texts are filled at once and also without a room. The master's action
  // later runs the same method with the common time.
  RPC_SyncAllTime(time);
  // The room master's time is everybody's; a page rebuilding the table has it in the history.
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (pr && pr->isRoomMaster && room && !room->IsReplaying() && pv) {
    room->Send(*pv, "RPC_SyncAllTime", net::ActionTarget::AllViaServerBuffered, time);
  }
  // Victory is recorded here by each peer's own check; the action carries the time and does not
  // set this flag.
  won_ = true;
  if (winScreen) winScreen->SetActive(true);
  if (sm) sm->PlayClip(sm->WinningMusic);
}

void ResearchController::RPC_SyncAllTime(const std::string& time) {
  if (rollingText) rollingText->SetText(RollingText(time));
  if (durationText) durationText->SetText(GameManager::DurationText(time));
}

}  // namespace wabah::flow
