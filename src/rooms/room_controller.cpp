#include "rooms/room_controller.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "flow/game_manager.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/scene.h"
#include "platform/text.h"
#include "players/player_attributes.h"
#include "rooms/multiplayer_settings.h"
#include "rooms/plain_text.h"
#include "rooms/reconnect_and_rejoin.h"

namespace wabah::rooms {
namespace {

using net::ActionTarget;

// What a listing row, the lock panel and the roster show of a nickname.
constexpr TextLimit kShownNickname{20, 32};
constexpr TextLimit kShownRoomName{30, 64};
constexpr TextLimit kShownDifficulty{16, 32};

std::vector<int> CountingList(int count) {
  std::vector<int> list(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) list[static_cast<size_t>(i)] = i;
  return list;
}

// Seconds as a log shows them: up to seven significant digits, no trailing zeros.
std::string Seconds(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(seconds));
  return text;
}

void Show(const platform::WeakRef<platform::SceneObject>& object, bool shown) {
  if (platform::SceneObject* target = object.Get()) target->SetActive(shown);
}

void SetText(const ComponentRef<platform::Text>& text, std::string value) {
  if (platform::Text* target = text.Get()) target->SetText(std::move(value));
}

}  // namespace

RoomController* RoomController::room(platform::App& app) { return app.GetStatics().Get<RoomController>(); }

RoomController::RoomController()
    : roles(CountingList(kRoleCount)), sortedInfectedCity(CountingList(kInfectionCardCount)) {
  RegisterAction("RPC_SyncAllPlayer", &RoomController::RPC_SyncAllPlayer);
  RegisterAction("RPC_LoadingScreen", &RoomController::RPC_LoadingScreen);
  RegisterAction("RPC_GetRandomizedRoleList", &RoomController::RPC_GetRandomizedRoleList);
  RegisterAction("RPC_GetRandomizedInfectionList", &RoomController::RPC_GetRandomizedInfectionList);
  RegisterAction("RPC_LoadedGameScene", &RoomController::RPC_LoadedGameScene);
  RegisterAction("RPC_CreatePlayer", &RoomController::RPC_CreatePlayer);
  RegisterAction("RPC_UnlockScreenAfterConnected", &RoomController::RPC_UnlockScreenAfterConnected);
  RegisterAction("RPC_CloseLockPanel", &RoomController::RPC_CloseLockPanel);
}

// ---- lifecycle ----------------------------------------------------------------------------------

void RoomController::Awake() {
  RoomController* older = room(GetApp());
  if (older && older != this) older->Object().Destroy();
  GetApp().GetStatics().Set(this);
  Object().DontDestroyOnLoad();

  identity_ = GetComponent<net::NetIdentity>();
  if (!identity_) WriteLog("RoomController: its object has no networked identity; it cannot send");
  RestartTimer();
}

void RoomController::OnEnable() {
  if (net::RoomClient* client = Client()) client->AddListener(*this);
  sceneLoadedListener_ = GetApp().GetSceneManager().SceneLoaded().AddListener(
      [this](int index) { OnSceneFinishedLoading(index); });
}

void RoomController::OnDisable() {
  if (net::RoomClient* client = Client()) client->RemoveListener(*this);
  GetApp().GetSceneManager().SceneLoaded().RemoveListener(sceneLoadedListener_);
}

net::RoomClient* RoomController::Client() const { return net::FindRoomClient(GetApp()); }

void RoomController::Send(const std::string& name, ActionTarget target) {
  net::RoomClient* client = Client();
  if (client && identity_) client->Send(*identity_, name, target);
}

void RoomController::Send(const std::string& name, ActionTarget target, int32_t value) {
  net::RoomClient* client = Client();
  if (client && identity_) client->Send(*identity_, name, target, value);
}

// ---- joining and the player listing -------------------------------------------------------------

void RoomController::OnJoinedRoom() {
  net::RoomClient& client = *Client();
  WriteLog("You have joined the room.");
  if (!isAlreadyInGameBefore) {
    for (auto* panel :
         {&creatingRoomScreen, &joiningRoomScreen, &mainLobbyPanel, &creatingRoomPanel, &joinRoomPanel}) {
      Show(*panel, false);
    }
    Show(roomPanel, true);
  }
  if (client.IsMasterClient()) {
    isRoomMaster = true;
    if (!isAlreadyInGameBefore) Show(startButton, true);
    // Once the start has sent the orders, a new shuffle (the room master rejoining during play)
    // would leave this peer alone with an order nobody else has.
    if (!isGameLoaded) {
      SetPlayerRole();
      SetPlayerInfectedCity();
    }
  }
  ClearPlayerListings();
  ListPlayers();
  playerName = client.Nickname();
  if (!client.IsMasterClient()) playersInRoom = static_cast<int>(client.Players().size());

  const auto& properties = client.Properties();
  auto found = properties.find("difficulty");
  difficulty = found == properties.end() ? std::string() : found->second;
  SetText(roomNameText, "Room Name: " + PlainText(client.RoomName(), kShownRoomName));
  SetText(roomSizeText, "Max Player: " + std::to_string(client.MaxPlayers()));
  SetText(roomDifficultyText, "Difficulty: " + PlainText(difficulty, kShownDifficulty));

  const MultiplayerSettings* settings = MultiplayerSettings::multiplayerSettings(GetApp());
  // The name the service confirmed: a random join or a room code given by the service is rejoined by it.
  if (ReconnectAndRejoin* seat = ReconnectAndRejoin::reconnectAndRejoin(GetApp())) seat->roomNameTemp = client.RoomName();

  if (settings && settings->delayStart && CountPlayersForCountdown() && !client.IsMasterClient()) return;
  if (isAlreadyInGameBefore) OnSuccesfulReconnect();
}

void RoomController::OnMasterClientSwitched(const net::Player& master) {
  net::RoomClient* client = Client();
  if (!isRoomMaster || !client) return;
  const bool mine = master.actor == client->LocalActor();
  WriteLog(mine ? "The facilitator holds the room again." : "The room is held by " + master.nickname + " while the facilitator is away.");
  SetText(masterStatusText, mine ? "Kamu kembali memegang ruang sebagai Pangarsa." : std::string());
}

void RoomController::OnCaughtUp() {
  if (!pawnCreationPending_) return;
  pawnCreationPending_ = false;
  RPC_CreatePlayer();
}

void RoomController::ClearPlayerListings() {
  if (isAlreadyInGameBefore) return;
  for (size_t i = listingRows_.size(); i-- > 0;) {
    if (platform::SceneObject* row = listingRows_[i].Get()) row->Destroy();
    if (i < allNamePlayerInRoom.size())
      allNamePlayerInRoom.erase(allNamePlayerInRoom.begin() + static_cast<std::ptrdiff_t>(i));
  }
  listingRows_.clear();
}

void RoomController::ListPlayers() {
  net::RoomClient* client = Client();
  if (!client || !client->InRoom()) return;
  platform::SceneObject* panel = playersPanel.Get();
  platform::SceneObject* rowTemplate = playerListingTemplate.Get();
  const auto& players = client->Players();
  for (size_t i = 0; i < players.size(); ++i) {
    const std::string nickname = PlainText(players[i].nickname, kShownNickname);
    // In play the menu's listing is gone; the names are still kept for the roster.
    if (panel && rowTemplate) {
      platform::SceneObject& row = GetScene().Instantiate(*rowTemplate, panel);
      row.SetActive(true);
      if (row.ChildCount() > 0) {
        if (auto* text = row.Child(0).GetComponent<platform::Text>())
          text->SetText(std::to_string(i) + ". " + nickname);
      }
      listingRows_.push_back(row.Ref());
    }
    allNamePlayerInRoom.push_back(nickname);
    if (players[i].actor == client->LocalActor()) myNumberInRoom = static_cast<int>(i);
  }
}

void RoomController::OnPlayerEnteredRoom(const net::Player& player) {
  WriteLog(player.nickname + " has joined the room.");
  ClearPlayerListings();
  ListPlayers();
  playersInRoom += 1;
  const MultiplayerSettings* settings = MultiplayerSettings::multiplayerSettings(GetApp());
  if (settings && settings->delayStart) CountPlayersForCountdown();
}

void RoomController::OnPlayerLeftRoom(const net::Player& player, bool) {
  WriteLog(player.nickname + " has left the game.");
  playersInRoom -= 1;
  if (!isGameLoaded) {
    ClearPlayerListings();
    ListPlayers();
  }
  if (isAlreadyInGameBefore) {
    if (flow::GameManager* gameManager = flow::GameManager::instance(GetApp()))
      gameManager->startClock = false;
    if (net::RoomClient* client = Client()) client->SetRoomOpen(true);
    Show(lockWhenSomeoneDisconnect, true);
    SetText(whoIsDisconnected, DisconnectMessage(PlainText(player.nickname, kShownNickname)));
  }
}

void RoomController::OnLeftRoom() {
  // A count carried into the next room would give the roster the wrong size there, and a
  // countdown left running would try to start a game outside any room.
  playersInRoom = 0;
  RestartTimer();
}

std::string RoomController::DisconnectMessage(const std::string& nickname) {
  return "Player " + nickname +
         " is disconnected from the game. Please wait until they come back. This panel will automatically "
         "disappear once the player returns.You may close this notification if you\u2019d like to proceed "
         "without "
         "them.";
}

// ---- the countdown ------------------------------------------------------------------------------

int RoomController::PlayersCountedForCountdown() const { return playersInRoom + (isRoomMaster ? 1 : 0); }

bool RoomController::CountPlayersForCountdown() {
  const MultiplayerSettings* settings = MultiplayerSettings::multiplayerSettings(GetApp());
  const int maxPlayers = settings ? settings->maxPlayers : 0;
  const int counted = PlayersCountedForCountdown();
  WriteLog("(" + std::to_string(counted) + "/" + std::to_string(maxPlayers) + ") person(s) in this room.");
  if (counted > 1) readyToCount = true;
  if (counted != maxPlayers) return false;
  readyToStart = true;
  return true;
}

void RoomController::RestartTimer() {
  readyToCount = readyToStart = false;
  lessThanMaxPlayer = timeToStart = startingTime;
  atMaxPlayer = kShortCount;
}

void RoomController::Update(float dt) {
  ShowLoadingProgress();
  const MultiplayerSettings* settings = MultiplayerSettings::multiplayerSettings(GetApp());
  if (!settings || !settings->delayStart) return;
  net::RoomClient* client = Client();
  if (!client || !client->InRoom()) return;
  if (PlayersCountedForCountdown() == 1) RestartTimer();
  if (isGameLoaded) return;
  if (readyToStart) {
    atMaxPlayer -= dt;
    lessThanMaxPlayer = timeToStart = atMaxPlayer;
  } else if (readyToCount) {
    lessThanMaxPlayer -= dt;
    timeToStart = lessThanMaxPlayer;
  }
  WriteLog("Counting down, " + Seconds(timeToStart));
  // Only the room master's count starts the game: a role player's start would send its own,
  // unshuffled role and infection orders, and every peer would end with whichever came last.
  if (timeToStart <= 0 && client->IsMasterClient()) StartGame();
}

// ---- the start ----------------------------------------------------------------------------------

void RoomController::SetPlayerRole() { Shuffle(roles, GetApp().GetRandom()); }

void RoomController::SetPlayerInfectedCity() { Shuffle(sortedInfectedCity, GetApp().GetRandom()); }

void RoomController::Shuffle(std::vector<int>& list, platform::Random& random) {
  const int n = static_cast<int>(list.size());
  for (int i = 0; i < n; ++i) MoveToEnd(list, list[static_cast<size_t>(random.Below(n))]);
}

bool RoomController::MoveToEnd(std::vector<int>& list, int value) {
  auto found = std::find(list.begin(), list.end(), value);
  if (found == list.end()) return false;
  list.erase(found);
  list.push_back(value);
  return true;
}

void RoomController::StartGame() {
  Send("RPC_SyncAllPlayer", ActionTarget::AllBuffered, isRoomMaster ? playersInRoom : playersInRoom - 1);
  Send("RPC_LoadingScreen", ActionTarget::AllBuffered);
  for (int role : std::vector<int>(roles))
    Send("RPC_GetRandomizedRoleList", ActionTarget::OthersBuffered, role);
  for (int card : std::vector<int>(sortedInfectedCity)) {
    Send("RPC_GetRandomizedInfectionList", ActionTarget::OthersBuffered, card);
  }
  isGameLoaded = true;
  net::RoomClient* client = Client();
  if (!client) return;
  client->SetPlayerTtl(kPlayerTtlInPlayMs);
  if (client->IsMasterClient()) {
    const MultiplayerSettings* settings = MultiplayerSettings::multiplayerSettings(GetApp());
    client->LoadLevel(settings ? settings->multiplayerScene : 1);
    client->SetEmptyRoomTtl(kEmptyRoomTtlInPlayMs);
  }
}

void RoomController::RPC_SyncAllPlayer(int32_t playersCountedByMaster) {
  // The room master counts the others only, so the role players' peers count one more. A peer
  // that was not there at the start (a late joiner, a reloaded page) cannot count the start's
  // room itself: it takes the room master's count.
  playersInRoomUsedForStart = isRoomMaster ? playersCountedByMaster : playersCountedByMaster + 1;
}

void RoomController::RPC_LoadingScreen() {
  if (isAlreadyInGameBefore) return;
  Show(loadingScreen, true);
  SetText(loadingProgressText, LoadingProgressLine(0.0));
}

std::string RoomController::LoadingProgressLine(double progress) {
  const int percent = static_cast<int>(std::clamp(progress, 0.0, 1.0) * 100.0);
  return "Memuat\u2026 " + std::to_string(percent) + "%";
}

void RoomController::ShowLoadingProgress() {
  platform::SceneObject* screen = loadingScreen.Get();
  net::RoomClient* client = Client();
  if (!screen || !screen->IsActive() || !client || !client->LoadPending()) return;
  SetText(loadingProgressText, LoadingProgressLine(client->LoadProgress()));
}

void RoomController::RPC_GetRandomizedRoleList(int32_t randomizedRoles) {
  if (!MoveToEnd(roles, randomizedRoles)) {
    WriteLog("RPC_GetRandomizedRoleList: role " + std::to_string(randomizedRoles) +
             " is not in the role order; ignored");
  }
}

void RoomController::RPC_GetRandomizedInfectionList(int32_t randomizedInfection) {
  if (!MoveToEnd(sortedInfectedCity, randomizedInfection)) {
    WriteLog("RPC_GetRandomizedInfectionList: card " + std::to_string(randomizedInfection) +
             " is not in the infection order; ignored");
  }
}

// ---- the game scene and the pawns ---------------------------------------------------------------

void RoomController::OnSceneFinishedLoading(int sceneIndex) {
  const MultiplayerSettings* settings = MultiplayerSettings::multiplayerSettings(GetApp());
  if (!settings || sceneIndex != settings->multiplayerScene) return;
  isGameLoaded = true;
  if (settings->delayStart) {
    Send("RPC_LoadedGameScene", ActionTarget::Master);
  } else {
    RPC_CreatePlayer();
  }
}

void RoomController::RPC_LoadedGameScene() {
  playersInGame += 1;
  net::RoomClient* client = Client();
  // Once only: a player who joins after the start reports too, and may bring the count to the
  // room's size again; it creates its pawn from the retained "RPC_CreatePlayer" like everyone.
  if (client && !createPlayerSent_ && playersInGame == static_cast<int>(client->Players().size())) {
    createPlayerSent_ = true;
    Send("RPC_CreatePlayer", ActionTarget::AllBuffered);
  }
}

std::string RoomController::GetRoleNameFromNumber(int roleNumber) {
  switch (roleNumber) {
    case 1:
      return "Politician";
    case 2:
      return "Agronomist";
    case 3:
      return "RoyalAcademyScientist";
    case 4:
      return "RuralDoctor";
    case 5:
      return "RailwayMan";
    case 6:
      return "Sailor";
    default:
      return "Nurse";
  }
}

void RoomController::RPC_CreatePlayer() {
  net::RoomClient* client = Client();
  // While the room hands over what it kept, this peer's own pawn may still be on its way (a page
  // that rejoins its seat): the pawn is made, or taken back, once everything has arrived.
  if (client && client->CatchingUp()) {
    pawnCreationPending_ = true;
    return;
  }
  if (players::PlayerAttributes* own = OwnPawn()) {
    // A page that took its seat back: its pawn was there all along, and the others wait for it.
    own->playerName = playerName;
    isAlreadyInGameBefore = true;
    OnSuccesfulReconnect();
    return;
  }
  if (isRoomMaster) {
    CreatePawn("Master", 0);
  } else {
    const int k = myNumberInRoom - 1;
    // The turn index comes from the player list, which the role order need not cover: a role
    // player must never read outside it.
    if (k < 0 || k >= static_cast<int>(roles.size())) {
      WriteLog("RPC_CreatePlayer: turn index " + std::to_string(k) +
               " has no entry in the role order; no pawn");
      return;
    }
    const std::string name = GetRoleNameFromNumber(roles[static_cast<size_t>(k)]);
    CreatePawn(name, k);
    if (ReconnectAndRejoin* seat = ReconnectAndRejoin::reconnectAndRejoin(GetApp())) {
      seat->playerRoleNameTemp = name;
      seat->numberInRoomTemp = k;
    }
  }
  isAlreadyInGameBefore = true;
}

players::PlayerAttributes* RoomController::OwnPawn() {
  for (auto* record : GetScene().FindObjectsOfType<players::PlayerAttributes>(platform::FindInactive::Include)) {
    if (record->pv && record->pv->IsMine() && !record->Object().IsDestroyed()) return record;
  }
  return nullptr;
}

void RoomController::CreatePawn(const std::string& templateName, int numberInRoom) {
  net::RoomClient* client = Client();
  net::NetIdentity* pawn =
      client ? client->Instantiate("Prefabs/" + templateName, kPawnStart.x, kPawnStart.y, kPawnStart.z)
             : nullptr;
  if (!pawn) return;
  if (auto* record = pawn->GetComponent<players::PlayerAttributes>()) {
    record->numberInRoom = numberInRoom;
    record->playerName = playerName;
  }
}

// ---- leaving, dropping and coming back ----------------------------------------------------------

void RoomController::OnSuccesfulReconnect() { Send("RPC_UnlockScreenAfterConnected", ActionTarget::All); }

void RoomController::RPC_UnlockScreenAfterConnected() {
  Show(lockWhenSomeoneDisconnect, false);
  flow::GameManager* gameManager = flow::GameManager::instance(GetApp());
  if (gameManager && gameManager->isAlreadyEndSetup) gameManager->StartClock();
}

// One player's choice to go on without the one who is gone is the table's: the panel closes on
// every peer, in the room's order, so no device keeps a lock the others have lifted.
void RoomController::_OnCloseLockPanel() {
  net::RoomClient* client = Client();
  if (client && identity_ && client->InRoom()) {
    Send("RPC_CloseLockPanel", ActionTarget::AllViaServer);
  } else {
    RPC_CloseLockPanel();
  }
}

void RoomController::RPC_CloseLockPanel() { RPC_UnlockScreenAfterConnected(); }

void RoomController::StartNewGame() {
  net::RoomClient* client = Client();
  const MultiplayerSettings* settings = MultiplayerSettings::multiplayerSettings(GetApp());
  if (!client || !settings || !isRoomMaster || !client->IsMasterClient()) {
    WriteLog("StartNewGame: only the facilitator holding the room starts a new game");
    return;
  }
  client->LoadLevel(settings->multiplayerScene);
}

void RoomController::LeaveRoom() {
  net::RoomClient* client = Client();
  if (!client || !client->InRoom()) return;
  client->LeaveRoom(net::RoomClient::LeaveMode::BecomeInactive);
  Show(roomPanel, false);
  Show(mainLobbyPanel, true);
}

void RoomController::ResetMasterWhenLeaveRoom() {
  isRoomMaster = false;
  roles = CountingList(kRoleCount);
  sortedInfectedCity = CountingList(kInfectionCardCount);
}

}  // namespace wabah::rooms
