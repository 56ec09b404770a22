/*
 * Carries the local player's seat through a lost connection and drives the way back into the room.
 * The room notifications set the connection flags, and Update acts on them each frame: offline it
 * times reconnect attempts, and online but outside the room it times rejoin attempts.
 * RoomController fills in the seat during joining and pawn creation; InstantiatePawn reads it to
 * make the pawn again. KeepSeat mirrors the seat into the front end's store, from which Awake
 * restores it in a later run.
 */
#include "rooms/reconnect_and_rejoin.h"

#include "flow/game_manager.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "players/player_attributes.h"
#include "rooms/room_controller.h"

namespace wabah::rooms {
namespace {

void Show(const platform::WeakRef<platform::SceneObject>& object, bool shown) {
  if (platform::SceneObject* target = object.Get()) target->SetActive(shown);
}

}  // namespace

ReconnectAndRejoin* ReconnectAndRejoin::reconnectAndRejoin(platform::App& app) {
  return app.GetStatics().Get<ReconnectAndRejoin>();
}

ReconnectAndRejoin::ReconnectAndRejoin(ReconnectIntervals intervals)
    : waitForReconnect(intervals.waitForReconnect),
      timeAmountForReconnect(intervals.timeAmountForReconnect),
      waitForRejoin(intervals.waitForRejoin),
      timeAmountForRejoin(intervals.timeAmountForRejoin) {}

void ReconnectAndRejoin::Awake() {
  ReconnectAndRejoin* older = reconnectAndRejoin(GetApp());
  if (older && older != this) older->Object().Destroy();
  GetApp().GetStatics().Set(this);
  Object().DontDestroyOnLoad();

  platform::SeatStore* store = GetApp().GetSeatStore();
  const std::optional<std::string> text = store ? store->Load() : std::nullopt;
  if (!text) return;
  std::optional<StoredSeat> seat = StoredSeat::FromText(*text);
  if (!seat) {
    WriteLog("ReconnectAndRejoin: the kept seat cannot be read; it is dropped");
    store->Clear();
    return;
  }
  roomNameTemp = seat->roomName;
  playerRoleNameTemp = seat->playerRoleNameTemp;
  numberInRoomTemp = seat->numberInRoomTemp;
  lastTownId = seat->lastTownId;
  seatToTakeBack = seat->roomName;
  // Marks this seat as already stored, so KeepSeat writes only once something in it differs.
  keptSeat_ = seat;
}

void ReconnectAndRejoin::OnEnable() {
  if (net::RoomClient* client = Client()) client->AddListener(*this);
}

void ReconnectAndRejoin::OnDisable() {
  if (net::RoomClient* client = Client()) client->RemoveListener(*this);
}

net::RoomClient* ReconnectAndRejoin::Client() const { return net::FindRoomClient(GetApp()); }

bool ReconnectAndRejoin::GameStartedHere() const {
  // The controller in use now: between leaving play and the next menu scene there is none.
  const RoomController* controller = RoomController::room(GetApp());
  return controller && controller->isAlreadyInGameBefore;
}

void ReconnectAndRejoin::StopClock() {
  if (flow::GameManager* gameManager = flow::GameManager::instance(GetApp())) gameManager->startClock = false;
}

// ---- the watcher --------------------------------------------------------------------------------

void ReconnectAndRejoin::Update(float dt) {
  // Runs ahead of the client and connection checks, so a changed seat is stored even while the
  // peer is offline.
  KeepSeat();
  net::RoomClient* client = Client();
  if (!client) return;
  if (isConnected) {
    if (platform::Text* ping = textPing.Get())
      ping->SetText("Ping : " + std::to_string(client->PingMs()) + " ms");
    // The flag limits the panel changes to once per change of state instead of every frame.
    // `firstTime` keeps the connection-back panel hidden until a drop has been seen.
    if (!connectionCheckForPanel) {
      Show(panelError, false);
      if (!firstTime) Show(panelConnected, true);
      connectionCheckForPanel = true;
    }
    const bool started = GameStartedHere();
    // This wait runs down, and only while connected outside the room. With the default start of 0,
    // the first such frame after a drop asks at once; the next request waits `timeAmountForRejoin`
    // seconds.
    if (!client->InRoom() && started) waitForRejoin -= dt;
    if (iJustDisconected && started && waitForRejoin <= 0) {
      RejoinToRoom();
      CheckIfJoinRoom();
      waitForRejoin = timeAmountForRejoin;
    }
    return;
  }
  if (connectionCheckForPanel) {
    Show(panelError, true);
    Show(panelConnected, false);
    connectionCheckForPanel = false;
    firstTime = false;
  }
  // This wait counts up instead: with the default 2 seconds and frames of 0.5, the fourth offline
  // frame makes the attempt and starts again from 0.
  waitForReconnect += dt;
  if (waitForReconnect >= timeAmountForReconnect) {
    client->Reconnect();
    // Only a peer in play has a room to go back to; in the lobby a reconnect is all there is.
    if (iJustDisconected && GameStartedHere()) client->ReconnectAndRejoin();
    waitForReconnect = 0;
  }
}

void ReconnectAndRejoin::RejoinToRoom() {
  net::RoomClient* client = Client();
  if (!client || client->InRoom()) return;
  client->RejoinRoom(roomNameTemp);
}

void ReconnectAndRejoin::CheckIfJoinRoom() {
  net::RoomClient* client = Client();
  // Leaving early keeps `iJustDisconected` set, so Update goes on asking.
  if (!client || !client->InRoom()) return;
  iJustDisconected = false;
  if (RoomController* controller = RoomController::room(GetApp())) controller->OnSuccesfulReconnect();
}

void ReconnectAndRejoin::OnDisconnected(net::DisconnectCause) {
  if (isConnected) {
    Show(panelError, true);
    Show(panelConnected, false);
  }
  isConnected = false;
  iJustDisconected = true;
  // The clock is started again through OnSuccesfulReconnect, whose message reaches every peer.
  if (GameStartedHere()) StopClock();
}

void ReconnectAndRejoin::OnConnected() {
  if (!isConnected) {
    Show(panelError, false);
    Show(panelConnected, true);
  }
  // Gives the next drop a full interval before its first attempt.
  waitForReconnect = 0;
  isConnected = true;
}

// ---- the pawn -----------------------------------------------------------------------------------

void ReconnectAndRejoin::InstantiatePawn() {
  net::RoomClient* client = Client();
  if (!client || !client->InRoom()) {
    WriteLog("InstantiatePawn: not in a room; no pawn");
    return;
  }
  RoomController* controller = RoomController::room(GetApp());
  // A pawn kept through the drop (or taken back with the seat) stays the only one.
  if (controller && controller->OwnPawn()) {
    WriteLog("InstantiatePawn: the local pawn is still in the game; no second one");
    return;
  }
  // The room master's template and index 0 are fixed here because the seat's role name is written
  // only for role players.
  const bool roomMaster = controller && controller->isRoomMaster;
  const std::string templateName = roomMaster ? "Master" : playerRoleNameTemp;
  const auto start = RoomController::kPawnStart;
  net::NetIdentity* pawn = client->Instantiate("Prefabs/" + templateName, start.x, start.y, start.z);
  if (pawn) {
    if (auto* record = pawn->GetComponent<players::PlayerAttributes>()) {
      record->numberInRoom = roomMaster ? 0 : numberInRoomTemp;
      if (!roomMaster) record->lastTownId = lastTownId;
    }
  }
  iJustDisconected = false;
  if (controller) controller->OnSuccesfulReconnect();
}

// ---- the seat across runs -----------------------------------------------------------------------

void ReconnectAndRejoin::KeepSeat() {
  platform::SeatStore* store = GetApp().GetSeatStore();
  // Before the game has started here, the role and turn index may not be set yet, so saving then
  // could store an incomplete seat.
  if (!store || !GameStartedHere() || roomNameTemp.empty()) return;
  const StoredSeat seat{roomNameTemp, playerRoleNameTemp, numberInRoomTemp, lastTownId};
  // Called every frame, so this comparison keeps the store from being written each time.
  if (keptSeat_ == seat) return;
  store->Save(seat.ToText());
  keptSeat_ = seat;
}

void ReconnectAndRejoin::ForgetStoredSeat() {
  // The copy must go along with the stored text: if it stayed, an equal seat would look already
  // saved and KeepSeat would skip it.
  keptSeat_.reset();
  seatToTakeBack.reset();
  if (platform::SeatStore* store = GetApp().GetSeatStore()) store->Clear();
}

}  // namespace wabah::rooms
