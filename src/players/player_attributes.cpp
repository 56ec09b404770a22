/*
 * Wires the local player's pawn into the scene as it starts, and switches which hand is on show.
 * Start stops early on pawns another peer controls. On the local one it first collects the roster,
 * city panel and game manager, then takes the seat, and only then registers the record, places the
 * pawn and shows the hand, because those steps read the references and seat numbers gathered
 * before. A missing collaborator skips the step that needs it and leaves the rest running.
 */
#include "players/player_attributes.h"

#include "flow/game_manager.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "players/city_panel_link.h"
#include "players/entry_at.h"
#include "players/player_all.h"
#include "rooms/reconnect_and_rejoin.h"
#include "rooms/room_controller.h"

namespace wabah::players {

void PlayerAttributes::Awake() { pv = GetComponent<net::NetIdentity>(); }

void PlayerAttributes::Start() {
  pr = rooms::RoomController::room(GetApp());
  WriteLog("belom ke null");
  // Every peer holds a copy of every pawn; only the creator's copy speaks for the local player.
  if (!pv || !pv->IsMine()) return;

  pa = FindObjectOfType<PlayerAll>(platform::FindInactive::Include);
  if (PlayerAll* roster = pa.Get()) ccp = roster->ccp;
  gm = flow::GameManager::instance(GetApp());

  // The seat memory keeps the turn index and the city over a reconnect; a peer without one (a
  // pawn outside the game's scenes) keeps the values its creator gave.
  if (const rooms::ReconnectAndRejoin* seat = rooms::ReconnectAndRejoin::reconnectAndRejoin(GetApp())) {
    // Has to come before the rest of Start: the turn button, the owner label, the starting spot
    // and the hand are all chosen by these two numbers.
    numberInRoom = seat->numberInRoomTemp;
    lastTownId = seat->lastTownId;
  }

  RegisterAsLocalPawn();

  flow::GameManager* manager = gm.Get();
  const rooms::RoomController* controller = pr.Get();
  const bool roomMaster = controller && controller->isRoomMaster;
  // The room master's button is left as it is. On other peers it shows only on their own turn:
  // seat 2 sees it while currentPlayerTurn is 2 and loses it at 0. A peer without a room
  // controller counts as not being the master.
  if (manager && !roomMaster && manager->buttonNext) {
    manager->buttonNext->SetActive(numberInRoom == manager->currentPlayerTurn);
  }

  if (ccp) {
    if (platform::Text* owner = ccp->OwnerText()) {
      const PlayerAll* roster = pa.Get();
      // A role number without an entry leaves the role blank, so seat 2 is then labelled with its
      // number and a space.
      const std::string* role = roster ? EntryAt(roster->roleName, playerRole) : nullptr;
      owner->SetText(std::to_string(numberInRoom) + " " + (role ? *role : std::string()));
    }
  }
  StandOnStartingSpot();
  ShowMyDeck(numberInRoom);
  WriteLog(std::to_string(numberInRoom));
}

void PlayerAttributes::RegisterAsLocalPawn() {
  if (ccp) ccp->SetLocalPawnRecord(this);
  if (flow::GameManager* manager = gm.Get()) {
    // Set before the notification, so that the manager already points at this record when
    // LocalPawnRegistered runs.
    manager->patt = this;
    manager->LocalPawnRegistered();
  }
}

void PlayerAttributes::StandOnStartingSpot() {
  if (!ccp) {
    WriteLog("PlayerAttributes: no city panel; the pawn stays where it was created");
    return;
  }
  auto spot = ccp->PlayerSpotPosition(lastTownId, numberInRoom);
  if (!spot) {
    WriteLog("PlayerAttributes: city " + std::to_string(lastTownId) + " has no spot " +
             std::to_string(numberInRoom) + "; the pawn stays where it was created");
    return;
  }
  Object().SetPosition(*spot);
}

void PlayerAttributes::ShowMyDeck(int numberWantActive) {
  WriteLog("Showed");
  // Start fills gm only on the local pawn's record, so a call before that, or on another record,
  // looks the manager up instead. With no manager at all the empty list stands in and the call
  // ends at the check below.
  const flow::GameManager* manager = gm ? gm.Get() : flow::GameManager::instance(GetApp());
  const std::vector<platform::SceneObject*> noHands;
  const auto& hands = manager ? manager->PlayerHand : noHands;
  // Hiding every hand for a number that has none would leave this peer showing no hand at all.
  if (!EntryAt(hands, numberWantActive)) {
    WriteLog("ShowMyDeck: there is no hand " + std::to_string(numberWantActive) + "; ignored");
    return;
  }
  deckActive = numberWantActive;
  WriteLog("DeckActive " + std::to_string(deckActive));

  const PlayerAll* roster = pa ? pa.Get() : FindObjectOfType<PlayerAll>(platform::FindInactive::Include);
  for (int i = 0; i < static_cast<int>(hands.size()); ++i) {
    const bool active = i == deckActive;
    if (active) WriteLog("Active");
    // Each hand is set on every call, not just the old and new one, so exactly one index ends up
    // active: with three hands and deckActive 1, hands 0 and 2 go off. Empty slots and hands
    // without a marker are passed over.
    if (platform::SceneObject* hand = hands[static_cast<size_t>(i)]) hand->SetActive(active);
    platform::Image* marker = roster ? PointerAt(roster->showWhoDeckIsActive, i) : nullptr;
    if (marker) marker->Object().SetActive(active);
  }
}

}  // namespace wabah::players
