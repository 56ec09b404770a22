/*
 * Drives the game scene's city panel: cube counts, pawn visits and hospitals, each in a room-wide
 * form and in a form for this peer alone. A tap that reaches ShowCity sets activeCity, the city
 * the panel's controls work on. A room-wide control sends an action with that city's id, and the
 * handler registered under the same name checks the id and changes the board when the action
 * arrives. Awake has to run before that, because it makes each city's id equal to its index in
 * allCity, which is how the handlers find the city again.
 */
#include "board/city_change_panel.h"

#include <string>

#include "audio/sound_manager.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/camera.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/sprite.h"
#include "platform/text.h"
#include "platform/world_text.h"
#include "players/player_all.h"
#include "players/player_attributes.h"
#include "rooms/reconnect_and_rejoin.h"
#include "rooms/room_controller.h"

namespace wabah::board {

// The fields one colour's cube operations touch. The four colours differ only in these, so one
// piece of logic serves all eight actions and all eight local changes.
struct CityChangePanel::CubeFields {
  // Both names must match the ones the constructor registers, since SendCube picks the handler by
  // name alone. They are also the only two fields of the same type, so swapping them in a table
  // would still compile and turn plus into minus.
  const char* plusAction;
  const char* minusAction;
  // From here on the fields are pointers to members: they name a field without an object, and
  // MoveCube joins them with a city, the panel or the roster.
  int CityAttribute::*count;
  platform::SceneObject* CityAttribute::*marker;
  platform::WorldText* CityAttribute::*countLabel;
  platform::Text* CityChangePanel::*panelText;
  int players::PlayerAll::*supply;
  platform::Text* players::PlayerAll::*supplyText;
};

namespace {

// The initialisers are positional and must follow the order of the struct's fields. A field of
// another colour would compile here too, so check each row against its colour.
const auto kYellow = CityChangePanel::CubeFields{"RPC_YellowPlus",
                                                 "RPC_YellowMinus",
                                                 &CityAttribute::yellowCube,
                                                 &CityAttribute::yellowCubeGO,
                                                 &CityAttribute::yellowQty,
                                                 &CityChangePanel::yellowCubePanel,
                                                 &players::PlayerAll::amountYellowCube,
                                                 &players::PlayerAll::yellowCube};
const auto kRed = CityChangePanel::CubeFields{"RPC_RedPlus",
                                              "RPC_RedMinus",
                                              &CityAttribute::redCube,
                                              &CityAttribute::redCubeGO,
                                              &CityAttribute::redQty,
                                              &CityChangePanel::redCubePanel,
                                              &players::PlayerAll::amountRedCube,
                                              &players::PlayerAll::redCube};
const auto kBlue = CityChangePanel::CubeFields{"RPC_BluePlus",
                                               "RPC_BlueMinus",
                                               &CityAttribute::blueCube,
                                               &CityAttribute::blueCubeGO,
                                               &CityAttribute::blueQty,
                                               &CityChangePanel::blueCubePanel,
                                               &players::PlayerAll::amountBlueCube,
                                               &players::PlayerAll::blueCube};
const auto kBlack = CityChangePanel::CubeFields{"RPC_BlackPlus",
                                                "RPC_BlackMinus",
                                                &CityAttribute::blackCube,
                                                &CityAttribute::blackCubeGO,
                                                &CityAttribute::blackQty,
                                                &CityChangePanel::blackCubePanel,
                                                &players::PlayerAll::amountBlackCube,
                                                &players::PlayerAll::blackCube};

// A null object is skipped, so a scene that leaves a reference unset loses that picture and
// nothing else.
void SetShown(platform::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

void SetShown(platform::Component* component, bool shown) {
  if (component) component->Object().SetActive(shown);
}

// A template because the panel and the supply use Text while the labels on the board use
// WorldText; both take a string through SetText.
template <class T>
void SetNumber(T* text, int value) {
  if (text) text->SetText(std::to_string(value));
}

}  // namespace

CityChangePanel::CityChangePanel() {
  // The string is what travels in the message, so it has to stay equal to the name used by the
  // sender: the colour tables for cubes, and the literals in _OnVisitCity and _OnHospital.
  RegisterAction("RPC_YellowPlus", &CityChangePanel::RPC_YellowPlus);
  RegisterAction("RPC_YellowMinus", &CityChangePanel::RPC_YellowMinus);
  RegisterAction("RPC_RedPlus", &CityChangePanel::RPC_RedPlus);
  RegisterAction("RPC_RedMinus", &CityChangePanel::RPC_RedMinus);
  RegisterAction("RPC_BluePlus", &CityChangePanel::RPC_BluePlus);
  RegisterAction("RPC_BlueMinus", &CityChangePanel::RPC_BlueMinus);
  RegisterAction("RPC_BlackPlus", &CityChangePanel::RPC_BlackPlus);
  RegisterAction("RPC_BlackMinus", &CityChangePanel::RPC_BlackMinus);
  RegisterAction("RPC_VisitCity", &CityChangePanel::RPC_VisitCity);
  RegisterAction("RPC_Hospital", &CityChangePanel::RPC_Hospital);
}

void CityChangePanel::Awake() {
  // In Awake rather than Start: the pawn record and the infection setup read city ids and the
  // panel's references in their own start-up.
  if (!pv) pv = GetComponent<net::NetIdentity>();
  // Each lookup runs only when the reference is still null, so one set beforehand is kept.
  if (!sm) sm = FindObjectOfType<audio::SoundManager>(platform::FindInactive::Include);
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
  if (!pr) pr = rooms::RoomController::room(GetApp());
  for (size_t i = 0; i < allCity.size(); ++i) {
    // Empty slots are skipped but still use up an index: with slot 1 null, the cities in slots 0
    // and 2 get ids 0 and 2.
    if (allCity[i]) allCity[i]->id = static_cast<int>(i);
  }
}

// ---- panel ------------------------------------------------------------------------------------

void CityChangePanel::_OnClickOpenPanel() {
  SetPanelShown(true);
  // The gesture detector's flag is changed together with the panel here and in _OnClickClosePanel,
  // so the two stay in step only when the panel is opened and closed through this pair.
  if (gd) gd->isPanelOpen = true;
}

void CityChangePanel::_OnClickClosePanel() {
  SetPanelShown(false);
  if (gd) gd->isPanelOpen = false;
}

// Call this before ShowCity opens the panel. The second argument reports whether the panel was
// already up, and after opening it would be true on the first tap as well.
void CityChangePanel::RememberView(const platform::Camera& camera) { view_.Remember(camera, panel && panel->IsActive()); }

void CityChangePanel::ReturnToRememberedView() { view_.Return(mainCamera); }

void CityChangePanel::_OnButtonOpenMusicSetting() {
  if (sm) sm->OpenPanelWhole();
}

void CityChangePanel::SetPanelShown(bool shown) { SetShown(panel, shown); }

// Gives no position for a city or spot index out of range or for an empty slot, so the caller has
// to test the result before using it.
std::optional<platform::Vector3> CityChangePanel::PlayerSpotPosition(int cityId, int spot) const {
  if (cityId < 0 || static_cast<size_t>(cityId) >= allCity.size() || !allCity[cityId]) return std::nullopt;
  const std::vector<platform::SceneObject*>& spots = allCity[cityId]->playerSpots;
  if (spot < 0 || static_cast<size_t>(spot) >= spots.size() || !spots[spot]) return std::nullopt;
  return spots[spot]->Position();
}

void CityChangePanel::ShowCity(CityAttribute& city) {
  _OnClickOpenPanel();
  opened = true;
  if (cityNamePanel) cityNamePanel->SetText(city.cityName);
  // From here the senders and the local operations act on this city. Only the pointer is kept, so
  // the city must outlive its time as activeCity.
  activeCity = &city;
  SetNumber(redCubePanel, city.redCube);
  SetNumber(blackCubePanel, city.blackCube);
  SetNumber(blueCubePanel, city.blueCube);
  SetNumber(yellowCubePanel, city.yellowCube);
  SetShown(hospitalImage, city.hospital);
  // The board marker is only ever switched on here; BuildHospital switches it off when the
  // hospital moves to another city.
  if (city.hospital) SetShown(city.hospitalGO, true);
  // A colour outside the four leaves the pictures of the city shown before.
  if (std::optional<int> colour = ColorIndexOf(city.cityColor)) {
    // ColorIndexOf gives the index shared by both picture arrays, the same one that BuildHospital
    // uses for hospitalLocation.
    if (hospitalImage) hospitalImage->SetPicture(allHospital[*colour]);
    if (frame) frame->SetPicture(allFrame[*colour]);
  }
  // Stops at the shorter of the two lists: with 7 flags and 5 images, roles 0 to 4 are updated.
  for (size_t role = 0; role < city.playerAvailableBool.size() && role < playerAvailable.size(); ++role) {
    SetShown(playerAvailable[role], city.playerAvailableBool[role]);
  }
}

// ---- cubes ------------------------------------------------------------------------------------

void CityChangePanel::_OnYellowPlus() { SendCube(kYellow, Sense::Plus); }
void CityChangePanel::_OnYellowMinus() { SendCube(kYellow, Sense::Minus); }
void CityChangePanel::_OnRedPlus() { SendCube(kRed, Sense::Plus); }
void CityChangePanel::_OnRedMinus() { SendCube(kRed, Sense::Minus); }
void CityChangePanel::_OnBluePlus() { SendCube(kBlue, Sense::Plus); }
void CityChangePanel::_OnBlueMinus() { SendCube(kBlue, Sense::Minus); }
void CityChangePanel::_OnBlackPlus() { SendCube(kBlack, Sense::Plus); }
void CityChangePanel::_OnBlackMinus() { SendCube(kBlack, Sense::Minus); }

// The handlers take the city from the message and not from activeCity, because each peer may have
// a different city open.
void CityChangePanel::RPC_YellowPlus(int32_t currentCityId) { ReceiveCube(kYellow, Sense::Plus, currentCityId); }
void CityChangePanel::RPC_YellowMinus(int32_t currentCityId) { ReceiveCube(kYellow, Sense::Minus, currentCityId); }
void CityChangePanel::RPC_RedPlus(int32_t currentCityId) { ReceiveCube(kRed, Sense::Plus, currentCityId); }
void CityChangePanel::RPC_RedMinus(int32_t currentCityId) { ReceiveCube(kRed, Sense::Minus, currentCityId); }
void CityChangePanel::RPC_BluePlus(int32_t currentCityId) { ReceiveCube(kBlue, Sense::Plus, currentCityId); }
void CityChangePanel::RPC_BlueMinus(int32_t currentCityId) { ReceiveCube(kBlue, Sense::Minus, currentCityId); }
void CityChangePanel::RPC_BlackPlus(int32_t currentCityId) { ReceiveCube(kBlack, Sense::Plus, currentCityId); }
void CityChangePanel::RPC_BlackMinus(int32_t currentCityId) { ReceiveCube(kBlack, Sense::Minus, currentCityId); }

void CityChangePanel::_OnPlusYellowCube() { LocalCube(kYellow, Sense::Plus); }
void CityChangePanel::_OnMinusYellowCube() { LocalCube(kYellow, Sense::Minus); }
void CityChangePanel::_OnPlusRedCube() { LocalCube(kRed, Sense::Plus); }
void CityChangePanel::_OnMinusRedCube() { LocalCube(kRed, Sense::Minus); }
void CityChangePanel::_OnPlusBlueCube() { LocalCube(kBlue, Sense::Plus); }
void CityChangePanel::_OnMinusBlueCube() { LocalCube(kBlue, Sense::Minus); }
void CityChangePanel::_OnPlusBlackCube() { LocalCube(kBlack, Sense::Plus); }
void CityChangePanel::_OnMinusBlackCube() { LocalCube(kBlack, Sense::Minus); }

// Changes no count here. The sender's own board moves in ReceiveCube as on the other peers, so all
// of them apply cube changes in the room's order.
void CityChangePanel::SendCube(const CubeFields& colour, Sense sense) {
  const char* action = sense == Sense::Plus ? colour.plusAction : colour.minusAction;
  // The controls are only reachable through a tap on a city, which sets activeCity.
  if (!activeCity) {
    WriteLog(std::string(action) + " not sent: the panel shows no city");
    return;
  }
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (!room || !pv) return;
  room->Send(*pv, action, net::ActionTarget::AllViaServerBuffered, activeCity->id);
}

void CityChangePanel::ReceiveCube(const CubeFields& colour, Sense sense, int32_t currentCityId) {
  // The id comes from the network: a city outside this board is refused before anything is
  // read or played, so a stray action cannot reach past allCity.
  if (currentCityId < 0 || static_cast<size_t>(currentCityId) >= allCity.size() || !allCity[currentCityId]) {
    WriteLog(std::string(sense == Sense::Plus ? colour.plusAction : colour.minusAction) + " ignored: city id " +
             std::to_string(currentCityId) + " is not on the board of " + std::to_string(allCity.size()) + " cities");
    return;
  }
  // The supply or the city may have reached its bound since the button was pressed, so the bound
  // is tested here on arrival and not when sending.
  MoveCube(colour, sense, *allCity[currentCityId]);
  if (sm) sm->PlayClip(sm->stackCube);
}

// Keeps count plus supply constant: with 2 cubes on the city and 10 in the supply, Plus gives 3
// and 9, and Minus gives 1 and 11. At a bound it returns false before any number or label changes.
bool CityChangePanel::MoveCube(const CubeFields& colour, Sense sense, CityAttribute& city) {
  if (!pa) return false;
  // Member access binds tighter than the pointer-to-member operator, so this reads as
  // city.*(colour.count). Both names are references, and the steps below write straight into the
  // city and the roster.
  int& count = city.*colour.count;
  int& supply = (*pa).*colour.supply;
  if (sense == Sense::Plus) {
    if (supply < 1) return false;
    ++count;
    --supply;
  } else {
    if (count < 1) return false;
    --count;
    ++supply;
  }
  // Every peer shows the changed city's count in its panel, whichever city the panel shows.
  SetNumber(this->*colour.panelText, count);
  // Going from 1 cube to 0 hides the marker, and going from 0 to 1 shows it.
  SetShown(city.*colour.marker, count > 0);
  SetNumber((*pa).*colour.supplyText, supply);
  SetNumber(city.*colour.countLabel, count);
  return true;
}

void CityChangePanel::LocalCube(const CubeFields& colour, Sense sense) {
  // Goes through the same MoveCube as the room-wide path, so the bounds and labels behave alike.
  if (activeCity) MoveCube(colour, sense, *activeCity);
}

// ---- lookups ----------------------------------------------------------------------------------

CityAttribute* CityChangePanel::CityOf(int32_t cityId, const char* action) {
  // An empty slot in allCity is refused just like an id out of range, so a non-null result can be
  // used without another test.
  if (cityId >= 0 && static_cast<size_t>(cityId) < allCity.size() && allCity[cityId]) return allCity[cityId];
  WriteLog(std::string(action) + " ignored: city id " + std::to_string(cityId) + " is not on the board of " +
           std::to_string(allCity.size()) + " cities");
  return nullptr;
}

// Turn index and role number are different things: with roles {2, 0, 3}, turn 1 has role 0 and
// turn 3 has none. Without pr the controller is looked up for this call only, as a const method
// can't store it.
std::optional<int> CityChangePanel::RoleOfTurn(int turn) const {
  const rooms::RoomController* controller = pr ? pr : rooms::RoomController::room(GetApp());
  if (!controller || turn < 0 || static_cast<size_t>(turn) >= controller->roles.size()) return std::nullopt;
  return controller->roles[static_cast<size_t>(turn)];
}

// ---- visits -----------------------------------------------------------------------------------

void CityChangePanel::_OnVisitCity() {
  if (!activeCity || !patt || !turn) {
    WriteLog("RPC_VisitCity not sent: the panel shows no city or this peer has no pawn");
    return;
  }
  const int cityId = activeCity->id;
  const int t = turn->CurrentPlayerTurn();
  // Resolved before anything changes, so a turn without a role leaves the pawn record untouched.
  const std::optional<int> r = RoleOfTurn(t);
  if (!r) {
    WriteLog("RPC_VisitCity not sent: turn " + std::to_string(t) + " has no role");
    return;
  }
  const int spot = patt->playerSpotNumber;
  // Must run before prevCity is read below, since it moves currentCity into prevCity. A pawn in
  // city 4 that visits city 9 then sends 9 as the destination and 4 as the origin.
  AllLocal_VisitCity(cityId);
  // RPC_VisitCity reads -1 as an unknown origin and then plays no travel effect.
  int cityPrevId = -1;
  int prevSpot = 0;
  if (patt->prevCity) {
    cityPrevId = patt->prevCity->id;
    prevSpot = patt->prevPlayerSpotNumber;
  }
  patt->lastTownId = cityId;
  if (rooms::ReconnectAndRejoin* seat = rooms::ReconnectAndRejoin::reconnectAndRejoin(GetApp())) {
    seat->lastTownId = cityId;
  }
  // AllLocal_VisitCity returns early when the pawn record already names this city, so the image is
  // shown here as well.
  if (static_cast<size_t>(*r) < playerAvailable.size()) SetShown(playerAvailable[*r], true);
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (room && pv) {
    // The values are positional and must keep the order of RPC_VisitCity's parameters; two swapped
    // numbers would still look like a valid message.
    room->Send(*pv, "RPC_VisitCity", net::ActionTarget::AllViaServerBuffered, cityId, cityPrevId, *r, spot, prevSpot,
               patt->numberInRoom, t);
  }
}

void CityChangePanel::AllLocal_VisitCity(int cityId) {
  CityAttribute* city = CityOf(cityId, "AllLocal_VisitCity");
  if (!city || !patt || !turn) return;
  // Without this return, a second visit to the same city would overwrite prevCity with the city
  // itself and lose the real origin.
  if (patt->currentCity == city) return;
  patt->prevCity = patt->currentCity;
  patt->currentCity = city;
  // The first visit from this peer counts its destination as where it came from.
  if (!patt->prevCity) patt->prevCity = city;
  const int t = turn->CurrentPlayerTurn();
  // RPC_VisitCity places a pawn on the spot of its turn index, so the turn index serves as the
  // spot number here.
  patt->prevPlayerSpotNumber = t;
  // The flag and the presence image follow on every peer when the visit comes back in the
  // room's order; the sender shows its own move at once.
  if (const std::optional<int> r = RoleOfTurn(t); r && static_cast<size_t>(*r) < playerAvailable.size()) {
    SetShown(playerAvailable[*r], true);
  }
}

void CityChangePanel::RPC_VisitCity(int32_t cityId, int32_t cityPrevId, int32_t role, int32_t spot, int32_t prevSpot,
                                    int32_t, int32_t currentTurn) {
  CityAttribute* city = CityOf(cityId, "RPC_VisitCity");
  if (!city) return;
  CityAttribute* prev = nullptr;
  if (cityPrevId != -1) {
    prev = CityOf(cityPrevId, "RPC_VisitCity");
    // An origin other than -1 that isn't on the board drops the whole visit, before any flag or
    // figure changes.
    if (!prev) return;
  }
  const int t = currentTurn;
  const std::optional<int> r = RoleOfTurn(t);
  // The order of these tests matters: RoleOfTurn has already refused a negative turn, so t is only
  // cast and used as an index once r holds a role.
  if (!r || !pa || static_cast<size_t>(t) >= pa->playerCity.size() ||
      static_cast<size_t>(t) >= city->playerSpots.size() || !city->playerSpots[t] ||
      static_cast<size_t>(*r) >= city->playerAvailableBool.size()) {
    WriteLog("RPC_VisitCity ignored: turn " + std::to_string(t) + " has no pawn or no spot in " + city->cityName);
    return;
  }
  // A reference into the roster, so the assignment below changes playerCity itself. If turn 1 has
  // role 3 and goes from city 4 to city 9, slot 1 changes to city 9, and flag 3 is cleared in city
  // 4 and set in city 9.
  CityAttribute*& standing = pa->playerCity[static_cast<size_t>(t)];
  if (standing != city) {
    // The old city's flag has to be cleared first, while the slot still names that city.
    if (standing && static_cast<size_t>(*r) < standing->playerAvailableBool.size()) {
      standing->playerAvailableBool[*r] = false;
    }
    standing = city;
    city->playerAvailableBool[*r] = true;
    if (static_cast<size_t>(*r) < playerAvailable.size()) SetShown(playerAvailable[*r], true);
  }
  if (prev) {
    WriteLog("role " + std::to_string(*r) + "is leaving " + prev->cityName);
    WriteLog("spots " + std::to_string(prevSpot) + "is Free " + prev->cityName);
    // The boat needs a Harbour at both ends; from a Harbour to a city of another type the train
    // plays.
    const bool byBoat = prev->cityType == "Harbour" && city->cityType == "Harbour";
    if (sm) sm->PlayClip(byBoat ? sm->moveByBoat : sm->moveByTrain);
  }
  WriteLog("spots " + std::to_string(spot) + "is Entering " + city->cityName);
  // Figures are listed by role, while the spot and the drawing order go by turn. A role without a
  // figure skips only the move on screen; its flags are already set.
  if (platform::SceneObject* figure =
          static_cast<size_t>(*r) < pa->playerNumber.size() ? pa->playerNumber[static_cast<size_t>(*r)] : nullptr) {
    // The guard above has shown that this spot exists and isn't null.
    figure->SetPosition(city->playerSpots[t]->Position());
    if (auto* sprite = figure->GetComponent<platform::Sprite>()) sprite->SetDrawingOrder(pawnOrderBase + t);
  }
  WriteLog("role " + std::to_string(role) + "is Entering " + city->cityName);
}

// Takes the player from the roster's playerTurn and not from the turn link, and leaves patt alone,
// so prevCity and lastTownId keep their values.
void CityChangePanel::_OnClickVisitCity() {
  if (!activeCity || !pa) return;
  const int p = pa->playerTurn;
  if (p < 0 || static_cast<size_t>(p) >= pa->playerCity.size() ||
      static_cast<size_t>(p) >= activeCity->playerAvailableBool.size()) {
    WriteLog("_OnClickVisitCity: the roster's player " + std::to_string(p) + " has no place on the board");
    return;
  }
  CityAttribute*& standing = pa->playerCity[static_cast<size_t>(p)];
  if (standing == activeCity) return;
  if (standing && static_cast<size_t>(p) < standing->playerAvailableBool.size()) {
    standing->playerAvailableBool[p] = false;
  }
  standing = activeCity;
  activeCity->playerAvailableBool[p] = true;
  if (static_cast<size_t>(p) < playerAvailable.size()) SetShown(playerAvailable[p], true);
}

// ---- hospitals --------------------------------------------------------------------------------

void CityChangePanel::_OnHospital() {
  if (!activeCity) {
    WriteLog("RPC_Hospital not sent: the panel shows no city");
    return;
  }
  net::RoomClient* room = net::FindRoomClient(GetApp());
  // Nothing is built here; the sender's own board changes in RPC_Hospital as on the other peers.
  if (room && pv) room->Send(*pv, "RPC_Hospital", net::ActionTarget::AllViaServerBuffered, activeCity->id);
}

void CityChangePanel::RPC_Hospital(int32_t cityId) {
  CityAttribute* city = CityOf(cityId, "RPC_Hospital");
  if (!city) return;
  BuildHospital(*city);
  // BuildHospital reports nothing back, so the sound also plays when the city already had its
  // hospital.
  if (sm) sm->PlayClip(sm->buildingHospital);
}

void CityChangePanel::_OnToggleHospital() {
  if (activeCity) BuildHospital(*activeCity);
}

// Keeps one recorded holder per colour. If city 3 holds the hospital of its colour and city 7 of
// the same colour builds, city 3 loses flag and marker and the slot then names city 7.
void CityChangePanel::BuildHospital(CityAttribute& city) {
  city.hospital = true;
  SetShown(city.hospitalGO, true);
  SetShown(hospitalImage, true);
  const std::optional<int> colour = ColorIndexOf(city.cityColor);
  // A city whose colour has no index keeps its flag and marker but gets no slot, so a later build
  // elsewhere doesn't take them away.
  if (!colour) return;
  CityAttribute*& holder = hospitalLocation[static_cast<size_t>(*colour)];
  // Building again in the holder must stop here, or the block below would clear the flag and
  // marker that were just set.
  if (holder == &city) return;
  if (holder) {
    holder->hospital = false;
    SetShown(holder->hospitalGO, false);
  }
  holder = &city;
}

}  // namespace wabah::board
