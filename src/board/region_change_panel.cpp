/*
 * Sends the panel's button presses as room actions and applies those actions to the regions, the
 * water supply and the prevention token. ShowRegion sets activeRegion, the senders name it by id,
 * and the RPC handlers turn the id back into a region through allregion. The senders change no
 * count or token themselves; that happens in the handlers. currentTokenPos, isPreventionPlaced and
 * the regions' preventionTokenStatus describe one token, so the two token handlers change them
 * together.
 */
#include "board/region_change_panel.h"

#include <string>

#include "board/region_attribute.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "players/player_all.h"

namespace wabah::board {

RegionChangePanel::RegionChangePanel() {
  RegisterAction("RPC_AddPurifyWater", &RegionChangePanel::RPC_AddPurifyWater);
  RegisterAction("RPC_RemovePurifyWater", &RegionChangePanel::RPC_RemovePurifyWater);
  RegisterAction("RPC_AddPreventionToken", &RegionChangePanel::RPC_AddPreventionToken);
  RegisterAction("RPC_RemovePreventionToken", &RegionChangePanel::RPC_RemovePreventionToken);
}

// The ids are written from the positions in allregion, so the list must be filled before this
// runs; a null entry keeps its place and the ids after it do not shift. The token's rest position
// has to be read before the token is first moved.
void RegionChangePanel::Awake() {
  if (!pv) pv = GetComponent<net::NetIdentity>();
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
  if (preventionToken) preventionTokenOriginPosition = preventionToken->Position();
  for (size_t i = 0; i < allregion.size(); ++i) {
    if (allregion[i]) allregion[i]->id = static_cast<int>(i);
  }
}

// ---- panel ------------------------------------------------------------------------------------

void RegionChangePanel::_OnOpenRegionChangePanel() {
  if (panel) panel->SetActive(true);
  if (gd) gd->isPanelOpen = true;
}

void RegionChangePanel::_OnCloseRegionChangePanel() {
  if (panel) panel->SetActive(false);
  if (gd) gd->isPanelOpen = false;
  view_.Return(mainCamera);
}

// Call before the camera moves to the tapped region, since the view is read at once.
void RegionChangePanel::RememberView(const platform::Camera& camera) {
  view_.Remember(camera, panel && panel->IsActive());
}

void RegionChangePanel::ShowRegion(RegionAttribute& region) {
  activeRegion = &region;
  if (regionNamePanel) regionNamePanel->SetText("Wilayah " + region.Object().Name());
  if (preventionTokenUI) preventionTokenUI->Object().SetActive(region.preventionTokenStatus);
  if (waterPurifyQtyUI) waterPurifyQtyUI->SetText(std::to_string(region.waterQty));
}

// ---- senders ----------------------------------------------------------------------------------

template <class... Args>
void RegionChangePanel::SendAction(const char* action, Args... args) {
  if (!activeRegion) {
    WriteLog(std::string(action) + " not sent: the panel shows no region");
    return;
  }
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (room && pv) room->Send(*pv, action, net::ActionTarget::AllViaServerBuffered, args...);
}

// With the token in region 7 this gives 7; before it is placed and after it is removed it gives
// -1, which no region id can equal.
int32_t RegionChangePanel::TokenPositionId() const {
  return isPreventionPlaced && currentTokenPos ? currentTokenPos->id : -1;
}

void RegionChangePanel::_OnAddWaterPurify() {
  if (activeRegion) SendAction("RPC_AddPurifyWater", activeRegion->id);
}

void RegionChangePanel::_OnRemoveWaterPurify() {
  if (activeRegion) SendAction("RPC_RemovePurifyWater", activeRegion->id);
}

// The status tested is this peer's own and may have changed by the time the action is handled, so
// the handler clears the old region again.
void RegionChangePanel::_OnAddPreventionToken() {
  if (!activeRegion || activeRegion->preventionTokenStatus) return;
  SendAction("RPC_AddPreventionToken", TokenPositionId(), activeRegion->id);
}

void RegionChangePanel::_OnRemovePreventionToken() {
  if (!activeRegion || !activeRegion->preventionTokenStatus) return;
  SendAction("RPC_RemovePreventionToken", TokenPositionId(), activeRegion->id);
}

// ---- handlers ---------------------------------------------------------------------------------

RegionAttribute* RegionChangePanel::RegionOf(int32_t id, const char* action) {
  // A null entry is refused like an id out of range: with 10 regions, -1 and 10 fail, and so does
  // 4 if entry 4 is null.
  if (id >= 0 && static_cast<size_t>(id) < allregion.size() && allregion[id]) return allregion[id];
  WriteLog(std::string(action) + " ignored: region id " + std::to_string(id) + " is not one of the " +
           std::to_string(allregion.size()) + " regions");
  return nullptr;
}

void RegionChangePanel::ShowSupply() {
  if (pa && pa->waterToken) pa->waterToken->SetText(std::to_string(pa->amountWaterToken));
}

void RegionChangePanel::RPC_AddPurifyWater(int32_t activeRegionId) {
  RegionAttribute* region = RegionOf(activeRegionId, "RPC_AddPurifyWater");
  // The supply is tested on arrival because several adds can be under way: with 1 token left, the
  // first add takes it to 0 and the second stops here.
  if (!region || !pa || pa->amountWaterToken <= 0) return;
  region->waterQty += 1;
  if (waterPurifyQtyUI) waterPurifyQtyUI->SetText(std::to_string(region->waterQty));
  region->ShowWater();
  pa->amountWaterToken -= 1;
  ShowSupply();
}

void RegionChangePanel::RPC_RemovePurifyWater(int32_t activeRegionId) {
  RegionAttribute* region = RegionOf(activeRegionId, "RPC_RemovePurifyWater");
  // Supply 13 may rise to 14, and at 14 nothing is taken back. The tests come before the first
  // change, so region and supply move together or not at all.
  if (!region || !pa || pa->amountWaterToken >= kMaxWaterSupply) return;
  // A region without tokens has none to give back: a negative count would break the table.
  if (region->waterQty <= 0) return;
  region->waterQty -= 1;
  if (waterPurifyQtyUI) waterPurifyQtyUI->SetText(std::to_string(region->waterQty));
  region->ShowWater();
  pa->amountWaterToken += 1;
  ShowSupply();
}

void RegionChangePanel::RPC_AddPreventionToken(int32_t currentTokenPositionId, int32_t activeRegionId) {
  RegionAttribute* target = RegionOf(activeRegionId, "RPC_AddPreventionToken");
  if (!target) return;
  RegionAttribute* from = nullptr;
  // Both ids are resolved before any status changes, so an action with a bad id leaves the board
  // as it was.
  if (currentTokenPositionId != -1) {
    from = RegionOf(currentTokenPositionId, "RPC_AddPreventionToken");
    if (!from) return;
  }
  if (from) from->preventionTokenStatus = false;
  // Whatever the sender saw, the token stands in one region only.
  if (currentTokenPos && currentTokenPos != target) currentTokenPos->preventionTokenStatus = false;
  currentTokenPos = target;
  if (preventionTokenUI) preventionTokenUI->Object().SetActive(true);
  // Set after both clears, so that a token sent to the region it came from still ends up marked
  // there.
  target->preventionTokenStatus = true;
  if (preventionToken && target->preventionTokenSpot) {
    preventionToken->SetPosition(target->preventionTokenSpot->Position());
  }
  isPreventionPlaced = true;
}

void RegionChangePanel::RPC_RemovePreventionToken(int32_t currentTokenPositionId, int32_t activeRegionId) {
  RegionAttribute* target = RegionOf(activeRegionId, "RPC_RemovePreventionToken");
  if (!target) return;
  if (currentTokenPositionId != -1) {
    RegionAttribute* from = RegionOf(currentTokenPositionId, "RPC_RemovePreventionToken");
    if (!from) return;
    from->preventionTokenStatus = false;
  }
  // Clears the region this peer has on record too, in case the sender named another one or -1.
  if (currentTokenPos) currentTokenPos->preventionTokenStatus = false;
  currentTokenPos = nullptr;
  if (preventionTokenUI) preventionTokenUI->Object().SetActive(false);
  target->preventionTokenStatus = false;
  if (preventionToken) preventionToken->SetPosition(preventionTokenOriginPosition);
  isPreventionPlaced = false;
}

}  // namespace wabah::board
