/*
 * Runs the menu's exchange with the room service: it connects at start, sends create and join
 * requests, and turns the answers into screens and messages. The join-failure notification does
 * not say which kind of request failed, so pending_ remembers it; it is set only once the client
 * has accepted a request, and cleared when the answer arrives. Typed entries are stored as they
 * come and go through PlainText only when they are sent or shown.
 */
#include "rooms/lobby_manager.h"

#include "net/app_room_host.h"
#include "platform/app.h"
#include "platform/dropdown.h"
#include "platform/input_field.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "rooms/reconnect_and_rejoin.h"

namespace wabah::rooms {
namespace {

// Lets callers switch screens without checking whether the scene supplied them.
void Show(platform::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

LobbyManager* LobbyManager::lobby(platform::App& app) { return app.GetStatics().Get<LobbyManager>(); }

LobbyManager::LobbyManager(net::ConnectSettings connectSettings)
    : connectSettings_(std::move(connectSettings)) {}

net::RoomClient* LobbyManager::Client() const { return net::FindRoomClient(GetApp()); }

// ---- lifecycle ----------------------------------------------------------------------------------

void LobbyManager::Awake() { GetApp().GetStatics().Set(this); }

void LobbyManager::OnEnable() {
  if (net::RoomClient* client = Client()) client->AddListener(*this);
}

void LobbyManager::OnDisable() {
  // Pairs with OnEnable, so a disabled lobby no longer receives the client's notifications.
  if (net::RoomClient* client = Client()) client->RemoveListener(*this);
}

void LobbyManager::Start() {
  net::RoomClient* client = Client();
  if (!client) {
    WriteLog("Lobby: this peer has no room client; it cannot connect");
    return;
  }
  // The menu scene loaded again while the connection stayed up finds it connected already.
  if (client->IsConnected()) {
    // Called directly so that the screens, the default entries and the kept seat are handled just
    // as after a fresh connection.
    OnConnected();
  } else if (!client->ConnectUsingSettings(connectSettings_)) {
    WriteLog("Lobby: a connection is under way already; waiting for it");
  }
}

// Needs a room client: Start calls this only after finding one, and otherwise the call is the
// client's own notification.
void LobbyManager::OnConnected() {
  Show(connectingScreen, false);
  net::RoomClient& client = *Client();
  WriteLog("You are connected to Kestrel on " + client.Region() + " server");
  client.SetAutomaticallySyncScene(true);
  Show(MainPanel, true);
  roomSize = 3;
  roomDifficulty = "easy";
  // Comes last because it hides the main panel shown above once a rejoin request is on its way.
  TakeSeatBack();
}

void LobbyManager::TakeSeatBack() {
  ReconnectAndRejoin* seat = ReconnectAndRejoin::reconnectAndRejoin(GetApp());
  if (!seat || !seat->seatToTakeBack) return;
  // Copied before the reset, which would destroy the string. The seat is cleared before asking, so
  // each kept seat is tried once and a later OnConnected does not ask for it again. If the client
  // refuses the request, the main panel simply stays up.
  const std::string room = *seat->seatToTakeBack;
  seat->seatToTakeBack.reset();
  net::RoomClient* client = Client();
  if (!client || !client->RejoinRoom(room)) return;
  pending_ = Request::TakeSeatBack;
  Show(MainPanel, false);
  Show(joiningRoomScreen, true);
  WriteLog("Taking the kept seat back in room " + room);
}

// ---- entries ------------------------------------------------------------------------------------

void LobbyManager::OnPlayerNameChanged(const std::string& nameInput) { playerName = nameInput; }

void LobbyManager::OnRoomNameChanged(const std::string& roomNameInput) { roomName = roomNameInput; }

void LobbyManager::OnSpecificRoomNameChanged(const std::string& roomNameInput) {
  specificRoomName = roomNameInput;
}

// Entries 0 and 1 both mean 3 players, so from there the size is the index plus 2: entry 2 gives 4
// and entry 4 gives 6. An index such as -1 or 5 keeps the current size.
int LobbyManager::RoomSizeForOption(int option, int current) {
  switch (option) {
    case 0:
    case 1:
      return 3;
    case 2:
      return 4;
    case 3:
      return 5;
    case 4:
      return 6;
    default:
      return current;
  }
}

// Entry 0 doubles entry 1 here too, so entry 2 is medium and entry 3 hard; entry 4 has no
// difficulty and keeps the current one.
std::string LobbyManager::DifficultyForOption(int option, const std::string& current) {
  switch (option) {
    case 0:
    case 1:
      return "easy";
    case 2:
      return "medium";
    case 3:
      return "hard";
    default:
      return current;
  }
}

void LobbyManager::OnRoomSizeChanged(int roomSizePlayer) {
  roomSize = RoomSizeForOption(roomSizePlayer, roomSize);
}

void LobbyManager::OnSetDifficultyChanged(int difficultyOption) {
  roomDifficulty = DifficultyForOption(difficultyOption, roomDifficulty);
}

// Callers check for a client first, since this one uses it without a check.
void LobbyManager::SetNickname() {
  // Others show the nickname as it is sent, so it goes out as one short line of plain text.
  std::string nickname = PlainText(playerName, kNicknameLimit);
  // Tested after PlainText, so a typed name of which nothing remains gets the fallback as well.
  // The number is random and not checked against other players, so two of them can share a name.
  if (nickname.empty()) nickname = "Player " + std::to_string(GetApp().GetRandom().Below(100));
  Client()->SetNickname(std::move(nickname));
}

void LobbyManager::ShowFeedback(std::string message) {
  if (feedbackText) feedbackText->SetText(std::move(message));
}

// ---- creating and joining -----------------------------------------------------------------------

void LobbyManager::CreateRoom() {
  net::RoomClient* client = Client();
  if (!client) return;
  // A second press while the room is being made (or once it is there) asks for nothing more.
  if (pending_ == Request::Create || client->InRoom()) return;
  ShowFeedback("");
  // Goes before the request, so the nickname is already set when the room is entered.
  SetNickname();
  Show(creatingRoomScreen, true);
  net::RoomOptions options;
  options.visible = true;
  options.open = true;
  // The dropdown table yields 3 to 6, which fits the narrower type.
  options.maxPlayers = static_cast<uint8_t>(roomSize);
  options.properties = {{"difficulty", roomDifficulty}};
  const std::string name = PlainText(roomName, kRoomNameLimit);
  if (client->CreateRoom(name, options)) {
    pending_ = Request::Create;
  } else {
    // Not connected, or a request of this peer is still open: nothing will answer this one.
    Show(creatingRoomScreen, false);
    ShowFeedback("Belum bisa membuat ruang. Tunggu sebentar lalu coba lagi.");
  }
  // Keeps the name as it was sent, after PlainText, rather than as it was typed. It is stored even
  // when the request was refused.
  if (ReconnectAndRejoin* seat = ReconnectAndRejoin::reconnectAndRejoin(GetApp())) seat->roomNameTemp = name;
  WriteLog("Creating room " + name + " for " + std::to_string(roomSize) +
           " person(s), awaiting other players.");
}

void LobbyManager::JoinSpecificMatch() {
  net::RoomClient* client = Client();
  if (!client) return;
  // Stops only a repeat of the same request. While a different one is open the call goes on to the
  // client, and a refusal there is handled below.
  if (pending_ == Request::JoinByName || client->InRoom()) return;
  ShowFeedback("");
  if (specificRoomName.empty()) specificRoomName = kEmptyRoomName;
  SetNickname();
  Show(joiningRoomScreen, true);
  const std::string name = PlainText(specificRoomName, kRoomNameLimit);
  if (client->JoinRoom(name)) {
    pending_ = Request::JoinByName;
  } else {
    // Takes the same path as a refusal by the service, so the joining screen shown above is hidden
    // again. pending_ stays as it was, because no new request is open.
    JoinByNameFailed("the request could not be sent");
  }
  if (ReconnectAndRejoin* seat = ReconnectAndRejoin::reconnectAndRejoin(GetApp())) seat->roomNameTemp = name;
  WriteLog("Joining " + name + " room. Please wait...");
}

void LobbyManager::JoinRandomMatch() {
  net::RoomClient* client = Client();
  if (!client) return;
  if (pending_ == Request::JoinRandom || client->InRoom()) return;
  ShowFeedback("");
  SetNickname();
  // No joining screen is shown for a random match, so a refusal has only a message to set.
  if (client->JoinRandomRoom()) {
    pending_ = Request::JoinRandom;
  } else {
    ShowFeedback("Belum bisa bergabung. Tunggu sebentar lalu coba lagi.");
  }
  WriteLog("Finding match...");
}

// The room is joined: a message left by an earlier failed try no longer holds.
void LobbyManager::OnJoinedRoom() {
  pending_ = Request::None;
  ShowFeedback("");
}

void LobbyManager::JoinByNameFailed(const std::string& why) {
  Show(joiningRoomScreen, false);
  ShowFeedback("Unable to join " + PlainText(specificRoomName, kRoomNameLimit));
  WriteLog("Unable to join.");
  WriteLog(why);
}

void LobbyManager::OnJoinRoomFailed(net::ErrorCode code, const std::string& message) {
  // Read before it is cleared, as the switch still needs it. Clearing it ahead of every branch
  // lets the player press the same control again after any failure.
  const Request request = pending_;
  pending_ = Request::None;
  switch (request) {
    case Request::JoinRandom:
      ShowFeedback(code == net::ErrorCode::NoRandomRoom
                       ? "Belum ada ruang terbuka. Buat ruang baru atau coba lagi."
                       : "Gagal bergabung ke ruang acak. Silakan coba lagi.");
      WriteLog("Unable to join.");
      WriteLog(message);
      return;
    case Request::TakeSeatBack:
      // The seat is gone (the game ended, or its time ran out): the lobby is there for a new one.
      Show(joiningRoomScreen, false);
      Show(MainPanel, true);
      ShowFeedback("Kursimu di ruang sebelumnya sudah tidak ada. Buat ruang baru atau gabung ruang lain.");
      WriteLog("Unable to take the kept seat back.");
      WriteLog(message);
      // Otherwise the next start of the page would ask for the same lost seat again.
      if (ReconnectAndRejoin* seat = ReconnectAndRejoin::reconnectAndRejoin(GetApp())) seat->ForgetStoredSeat();
      return;
    // A failure that matches no pending join is handled like one by name, so it still hides the
    // joining screen and leaves a message.
    case Request::JoinByName:
    case Request::None:
    case Request::Create:
      JoinByNameFailed(message);
      return;
  }
}

void LobbyManager::OnCreateRoomFailed(net::ErrorCode code, const std::string& message) {
  pending_ = Request::None;
  // The creating screen goes, so the create-room panel beneath it is back for another try.
  Show(creatingRoomScreen, false);
  // Cleans the name again so that the message shows it in the form the service was asked for, not
  // as typed.
  ShowFeedback(code == net::ErrorCode::RoomNameTaken
                   ? "Nama ruang " + PlainText(roomName, kRoomNameLimit) + " sudah dipakai. Pilih nama lain."
                   : "Ruang tidak dapat dibuat. Silakan coba lagi.");
  WriteLog("Unable to create the room.");
  WriteLog(message);
}

// ---- leaving the waiting room -------------------------------------------------------------------

void LobbyManager::LeaveInWaitingRoom() {
  playerName.clear();
  roomName.clear();
  for (platform::InputField* field :
       {playerFromJoinRoomNameInputField, playerFromJoinPlayerNameInputField, playerNameIF, roomNameIF,
        playerRandomNameIF}) {
    if (field) field->SetText("");
  }
  // A dropdown already at entry 0 reports nothing, so the entries are set from entry 0 as well.
  if (difficultyDD) difficultyDD->SetValue(0);
  if (roomSizeDD) roomSizeDD->SetValue(0);
  // Entry 0 stands for easy and 3 players, so both values return to their defaults even where a
  // dropdown is missing.
  OnSetDifficultyChanged(0);
  OnRoomSizeChanged(0);
}

}  // namespace wabah::rooms
