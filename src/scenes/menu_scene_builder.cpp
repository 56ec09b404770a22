#include "scenes/menu_scene_builder.h"

#include <functional>
#include <string>
#include <vector>

#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/button.h"
#include "platform/dropdown.h"
#include "platform/image.h"
#include "platform/input_field.h"
#include "platform/text.h"
#include "rooms/connection_indicator.h"
#include "rooms/lobby_manager.h"
#include "rooms/multiplayer_settings.h"
#include "rooms/reconnect_and_rejoin.h"
#include "rooms/room_controller.h"
#include "rooms/waiting_room_status.h"
#include "scenes/scene_view_ids.h"

// Object names of the menu scene. The web front end styles objects by these names and a headless
// peer presses controls by them, so they are part of the game's interface. A button's caption is
// its child "Caption".
//
//   MultiplayerSettings                 settings (kept across loads)
//   ReconnectAndRejoin                  seat memory (kept across loads)
//   RoomController                      room controller, view 1 (kept across loads)
//     ConnectionStatus                  ConnectionIndicator: whether the device is connected
//     LockPanel                         shown in play while a player is gone
//       LockPanelTitle, LockPanelText   its title and message
//       LockPanelCloseButton            closes it for the whole table
//   Lobby                               lobby manager
//     ConnectingScreen                  while connecting to the room service
//     MainPanel                         the lobby's main panel, with its title MainPanelTitle
//       OpenCreateRoomPanelButton       to the create-room panel
//       OpenJoinRoomPanelButton         to the join-room panel
//       RandomPlayerNameInput           nickname for the random join (20 characters)
//       RandomJoinButton                joins any open room
//     CreateRoomPanel                   with its title CreateRoomTitle
//       CreatePlayerNameInput           nickname (20 characters)
//       RoomNameInput                   room name (30 characters)
//       RoomSizeDropdown                room size
//       DifficultyDropdown              difficulty
//       CreateRoomButton                creates the room
//       CreateRoomBackButton            back to the main panel
//     JoinRoomPanel                     with its title JoinRoomTitle
//       JoinPlayerNameInput             nickname (20 characters)
//       JoinRoomNameInput               room name (30 characters)
//       JoinRoomButton                  joins the named room
//       JoinRoomBackButton              back to the main panel
//     CreatingRoomScreen                while the room is being created
//     JoiningRoomScreen                 while the room is being joined
//     RoomPanel                         the waiting room; WaitingRoomStatus
//       RoomPanelTitle, RoomNameText, RoomSizeText, RoomSeatsText ("3/4 pemain"), RoomDifficultyText
//       InviteRow
//         InviteRoomName                the room's name alone, for the invitation
//         CopyInviteButton              copies the invitation link (the page makes it)
//       InviteQr                        the page draws the link's QR code in it
//       PlayerListingPanel              the listing's rows
//       PlayerListing                   hidden template of one row; its copies go under
//         PlayerListingText             PlayerListingPanel, each with this text "<i>. <nickname>"
//         PlayerListingMark             "Pangarsa", "Kamu"
//       StartButton                     starts the game (room master only)
//       StartHintText                   why the start waits
//       LeaveRoomButton                 back to the lobby
//     LoadingScreen                     while the game scene loads
//       LoadingText                     its title
//       LoadingProgressText             "Memuat… 42%": how far the game scene is prepared
//     FeedbackText                      the lobby's message line
//   SignInPanel                         the sign-in panel over the lobby (sign_in_panel_builder.h)

namespace wabah::scenes {
namespace {

using platform::SceneObject;

SceneObject& Panel(SceneObject& parent, const std::string& name, bool shown) {
  SceneObject& panel = parent.GetScene().CreateObject(name, &parent);
  panel.SetActive(shown);
  return panel;
}

platform::Text& AddText(SceneObject& parent, const std::string& name, std::string text) {
  return parent.GetScene().CreateObject(name, &parent).AddComponent<platform::Text>(std::move(text));
}

SceneObject& AddButton(SceneObject& parent, const std::string& name, std::string caption,
                       std::function<void()> onClick) {
  SceneObject& object = parent.GetScene().CreateObject(name, &parent);
  object.AddComponent<platform::Button>().OnClick().AddListener(std::move(onClick));
  AddText(object, "Caption", std::move(caption));
  return object;
}

platform::InputField& AddInput(SceneObject& parent, const std::string& name, std::string label,
                               rooms::TextLimit limit) {
  AddText(parent, name + "Label", std::move(label));
  auto& field = parent.GetScene().CreateObject(name, &parent).AddComponent<platform::InputField>();
  field.SetCharacterLimit(limit.characters);
  return field;
}

platform::Dropdown& AddDropdown(SceneObject& parent, const std::string& name,
                                const std::vector<std::string>& options) {
  auto& dropdown = parent.GetScene().CreateObject(name, &parent).AddComponent<platform::Dropdown>();
  dropdown.AddOptions(options);
  return dropdown;
}

}  // namespace

MenuSceneBuilder::MenuSceneBuilder(MenuSceneConfig config, net::ConnectSettings connectSettings,
                                   SignInSettings signIn)
    : config_(std::move(config)), connectSettings_(std::move(connectSettings)), signIn_(std::move(signIn)) {}

void MenuSceneBuilder::Register(platform::App& app) const {
  app.GetSceneManager().Register(kSceneIndex, [builder = *this](platform::App& app) { builder.Build(app); });
}

void MenuSceneBuilder::Build(platform::App& app) const {
  platform::Scene& scene = app.GetScene();

  auto& settings = scene.CreateObject("MultiplayerSettings").AddComponent<rooms::MultiplayerSettings>();
  settings.delayStart = config_.delayStart;
  settings.maxPlayers = config_.maxPlayers;
  settings.multiplayerScene = config_.multiplayerScene;

  // ---- the seat memory and the connection watcher, whose panels stay over every scene ----
  SceneObject& seatObject = scene.CreateObject("ReconnectAndRejoin");
  auto& seat = seatObject.AddComponent<rooms::ReconnectAndRejoin>(config_.reconnect);
  seat.roomNameTemp = config_.roomNameTemp;
  seat.playerRoleNameTemp = config_.playerRoleNameTemp;
  seat.numberInRoomTemp = config_.numberInRoomTemp;
  seat.lastTownId = config_.lastTownId;
  seat.textPing = &AddText(seatObject, "PingText", "");
  SceneObject& errorPanel = Panel(seatObject, "ConnectionLostPanel", false);
  AddText(errorPanel, "ConnectionLostText", "Koneksi terputus. Menyambung kembali\u2026");
  seat.panelError = errorPanel.Ref();
  SceneObject& backPanel = Panel(seatObject, "ConnectionBackPanel", false);
  AddText(backPanel, "ConnectionBackText", "Tersambung kembali.");
  auto withSeat = [&app](void (rooms::ReconnectAndRejoin::*call)()) {
    return [&app, call] {
      if (auto* current = rooms::ReconnectAndRejoin::reconnectAndRejoin(app)) (current->*call)();
    };
  };
  // For a player whose pawn did not come back with it.
  AddButton(backPanel, "InstantiatePawnButton", "Pasang pionku lagi", withSeat(&rooms::ReconnectAndRejoin::InstantiatePawn));
  AddButton(backPanel, "ConnectionBackCloseButton", "Tutup", [&backPanel] { backPanel.SetActive(false); });
  seat.panelConnected = backPanel.Ref();

  // ---- the room controller and its lock panel ----
  SceneObject& controllerObject = scene.CreateObject("RoomController");
  controllerObject.AddComponent<net::NetIdentity>(kRoomControllerView);
  auto& controller = controllerObject.AddComponent<rooms::RoomController>();
  controller.roles = config_.roles;
  controller.sortedInfectedCity = config_.sortedInfectedCity;
  controller.startingTime = config_.startingTime;
  controller.masterStatusText = &AddText(controllerObject, "MasterStatusText", "");
  SceneObject& connection = Panel(controllerObject, "ConnectionStatus", true);
  auto& indicator = connection.AddComponent<rooms::ConnectionIndicator>();
  indicator.mark = &connection.AddComponent<platform::Image>();
  indicator.line = &AddText(connection, "ConnectionStatusText", "");
  SceneObject& lockPanel = Panel(controllerObject, "LockPanel", false);
  controller.lockWhenSomeoneDisconnect = lockPanel.Ref();
  AddText(lockPanel, "LockPanelTitle", "Menunggu pemain");
  controller.whoIsDisconnected = &AddText(lockPanel, "LockPanelText", "");
  AddButton(lockPanel, "LockPanelCloseButton", "Tutup",
            [ref = rooms::ComponentRef<rooms::RoomController>(&controller)] {
              if (auto* owner = ref.Get()) owner->_OnCloseLockPanel();
            });

  // ---- the lobby ----
  SceneObject& lobbyObject = scene.CreateObject("Lobby");
  auto& lobby = lobbyObject.AddComponent<rooms::LobbyManager>(connectSettings_);
  // Controls call through the App's static references: a button never outlives its scene, but
  // the controller it reaches may be a newer one than the one that was there at build time.
  auto withController = [&app](std::function<void(rooms::RoomController&)> call) {
    return [&app, call = std::move(call)] {
      if (auto* current = rooms::RoomController::room(app)) call(*current);
    };
  };
  auto withLobby = [&app](std::function<void(rooms::LobbyManager&)> call) {
    return [&app, call = std::move(call)] {
      if (auto* current = rooms::LobbyManager::lobby(app)) call(*current);
    };
  };

  SceneObject& connecting = Panel(lobbyObject, "ConnectingScreen", true);
  AddText(connecting, "ConnectingText", "Menghubungkan ke server...");
  lobby.connectingScreen = &connecting;

  SceneObject& mainPanel = Panel(lobbyObject, "MainPanel", false);
  AddText(mainPanel, "MainPanelTitle", "Wabah");
  SceneObject& createPanel = Panel(lobbyObject, "CreateRoomPanel", false);
  AddText(createPanel, "CreateRoomTitle", "Buat Ruang");
  SceneObject& joinPanel = Panel(lobbyObject, "JoinRoomPanel", false);
  AddText(joinPanel, "JoinRoomTitle", "Gabung Ruang");
  auto showOnly = [](SceneObject* shown, SceneObject* hidden) {
    return [shown, hidden] {
      hidden->SetActive(false);
      shown->SetActive(true);
    };
  };
  AddButton(mainPanel, "OpenCreateRoomPanelButton", "Buat Ruang", showOnly(&createPanel, &mainPanel));
  AddButton(mainPanel, "OpenJoinRoomPanelButton", "Gabung Ruang", showOnly(&joinPanel, &mainPanel));
  lobby.MainPanel = &mainPanel;

  auto bindName = [&](platform::InputField& field, void (rooms::LobbyManager::*change)(const std::string&)) {
    field.OnValueChanged().AddListener([&app, change](const std::string& text) {
      if (auto* current = rooms::LobbyManager::lobby(app)) (current->*change)(text);
    });
  };
  // The random join takes a nickname too, as the two other ways in do.
  lobby.playerRandomNameIF =
      &AddInput(mainPanel, "RandomPlayerNameInput", "Nama panggilan", rooms::LobbyManager::kNicknameLimit);
  bindName(*lobby.playerRandomNameIF, &rooms::LobbyManager::OnPlayerNameChanged);
  AddButton(mainPanel, "RandomJoinButton", "Gabung Acak", withLobby([](auto& l) { l.JoinRandomMatch(); }));
  lobby.playerNameIF =
      &AddInput(createPanel, "CreatePlayerNameInput", "Nama panggilan", rooms::LobbyManager::kNicknameLimit);
  bindName(*lobby.playerNameIF, &rooms::LobbyManager::OnPlayerNameChanged);
  lobby.roomNameIF =
      &AddInput(createPanel, "RoomNameInput", "Nama ruang", rooms::LobbyManager::kRoomNameLimit);
  bindName(*lobby.roomNameIF, &rooms::LobbyManager::OnRoomNameChanged);
  // Entry 0 of each dropdown stands for the default, which the tables map to 3 players and "easy".
  lobby.roomSizeDD = &AddDropdown(createPanel, "RoomSizeDropdown",
                                  {"Jumlah pemain", "3 pemain", "4 pemain", "5 pemain", "6 pemain"});
  lobby.roomSizeDD->OnValueChanged().AddListener([&app](int option) {
    if (auto* current = rooms::LobbyManager::lobby(app)) current->OnRoomSizeChanged(option);
  });
  lobby.difficultyDD =
      &AddDropdown(createPanel, "DifficultyDropdown", {"Tingkat kesulitan", "Mudah", "Sedang", "Sulit"});
  lobby.difficultyDD->OnValueChanged().AddListener([&app](int option) {
    if (auto* current = rooms::LobbyManager::lobby(app)) current->OnSetDifficultyChanged(option);
  });
  AddButton(createPanel, "CreateRoomButton", "Buat Ruang", withLobby([](auto& l) { l.CreateRoom(); }));
  AddButton(createPanel, "CreateRoomBackButton", "Kembali", showOnly(&mainPanel, &createPanel));

  lobby.playerFromJoinPlayerNameInputField =
      &AddInput(joinPanel, "JoinPlayerNameInput", "Nama panggilan", rooms::LobbyManager::kNicknameLimit);
  bindName(*lobby.playerFromJoinPlayerNameInputField, &rooms::LobbyManager::OnPlayerNameChanged);
  lobby.playerFromJoinRoomNameInputField =
      &AddInput(joinPanel, "JoinRoomNameInput", "Nama ruang", rooms::LobbyManager::kRoomNameLimit);
  bindName(*lobby.playerFromJoinRoomNameInputField, &rooms::LobbyManager::OnSpecificRoomNameChanged);
  AddButton(joinPanel, "JoinRoomButton", "Gabung", withLobby([](auto& l) { l.JoinSpecificMatch(); }));
  AddButton(joinPanel, "JoinRoomBackButton", "Kembali", showOnly(&mainPanel, &joinPanel));

  SceneObject& creatingScreen = Panel(lobbyObject, "CreatingRoomScreen", false);
  AddText(creatingScreen, "CreatingRoomText", "Membuat ruang...");
  lobby.creatingRoomScreen = &creatingScreen;
  SceneObject& joiningScreen = Panel(lobbyObject, "JoiningRoomScreen", false);
  AddText(joiningScreen, "JoiningRoomText", "Bergabung ke ruang...");
  lobby.joiningRoomScreen = &joiningScreen;

  // ---- the waiting room ----
  SceneObject& roomPanel = Panel(lobbyObject, "RoomPanel", false);
  auto& status = roomPanel.AddComponent<rooms::WaitingRoomStatus>();
  status.controller = &controller;
  AddText(roomPanel, "RoomPanelTitle", "Ruang Tunggu");
  controller.roomNameText = &AddText(roomPanel, "RoomNameText", "");
  controller.roomSizeText = &AddText(roomPanel, "RoomSizeText", "");
  status.seatsText = &AddText(roomPanel, "RoomSeatsText", "");
  controller.roomDifficultyText = &AddText(roomPanel, "RoomDifficultyText", "");
  SceneObject& invite = Panel(roomPanel, "InviteRow", true);
  status.roomName = &AddText(invite, "InviteRoomName", "");
  // The page copies the link; the game has nothing to do on the press.
  AddButton(invite, "CopyInviteButton", "Salin tautan undangan", [] {});
  // The page draws the invitation's QR code in it, for the other devices at the table.
  roomPanel.GetScene().CreateObject("InviteQr", &roomPanel).AddComponent<platform::Image>();
  SceneObject& listing = Panel(roomPanel, "PlayerListingPanel", true);
  SceneObject& rowTemplate = Panel(roomPanel, "PlayerListing", false);
  AddText(rowTemplate, "PlayerListingText", "");
  AddText(rowTemplate, rooms::WaitingRoomStatus::kMarkName, "");
  SceneObject& startButton =
      AddButton(roomPanel, "StartButton", "Mulai", withController([](auto& c) { c.StartGame(); }));
  startButton.SetActive(false);
  status.startHint = &AddText(roomPanel, "StartHintText", "");
  AddButton(roomPanel, "LeaveRoomButton", "Keluar", [&app] {
    if (auto* current = rooms::RoomController::room(app)) {
      current->LeaveRoom();
      current->ResetMasterWhenLeaveRoom();
    }
    if (auto* currentLobby = rooms::LobbyManager::lobby(app)) currentLobby->LeaveInWaitingRoom();
  });

  SceneObject& loadingScreen = Panel(lobbyObject, "LoadingScreen", false);
  AddText(loadingScreen, "LoadingText", "Memuat permainan...");
  controller.loadingProgressText = &AddText(loadingScreen, "LoadingProgressText", "");
  lobby.feedbackText = &AddText(lobbyObject, "FeedbackText", "");

  controller.mainLobbyPanel = mainPanel.Ref();
  controller.creatingRoomPanel = createPanel.Ref();
  controller.joinRoomPanel = joinPanel.Ref();
  controller.roomPanel = roomPanel.Ref();
  controller.creatingRoomScreen = creatingScreen.Ref();
  controller.joiningRoomScreen = joiningScreen.Ref();
  controller.loadingScreen = loadingScreen.Ref();
  controller.playersPanel = listing.Ref();
  controller.playerListingTemplate = rowTemplate.Ref();
  controller.startButton = startButton.Ref();

  // Over the lobby until the user has signed in.
  if (!signIn_.baseWebURL.empty()) BuildSignInPanel(app, signIn_, lobbyObject);
}

}  // namespace wabah::scenes
