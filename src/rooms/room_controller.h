#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/room_client.h"
#include "platform/component.h"
#include "platform/signal.h"
#include "platform/vector3.h"
#include "platform/weak_ref.h"
#include "rooms/component_ref.h"

namespace wabah::platform {
class App;
class Random;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::players {
class PlayerAttributes;
}  // namespace wabah::players

namespace wabah::rooms {

// The one object that lives from the menu scene through the game scene. It answers the room
// notifications, runs the waiting room with its player listing and its start countdown, holds the
// local player's place, the role order and the infection order, starts the game on the room
// master's peer and creates the local pawn once the game scene has loaded. In play it shows the
// lock panel while a player is gone.
//
// Counting: `playersInRoom` on a role player's peer is the whole room (set on joining, then +1 per
// entry and -1 per departure); on the room master's peer it starts at 0 and counts the others
// only. With R role players `playersInRoomUsedForStart` is therefore R on the room master's peer
// and R + 1 elsewhere, and its readers correct for that.
class RoomController : public platform::Component, public net::RoomListener {
 public:
  static constexpr float kShortCount = 6.0f;
  static constexpr int32_t kPlayerTtlInPlayMs = 180000;
  static constexpr int32_t kEmptyRoomTtlInPlayMs = 20000;
  static constexpr platform::Vector3 kPawnStart{-35.0f, 21.0f, 0.0f};
  static constexpr int kRoleCount = 7;
  static constexpr int kInfectionCardCount = 48;

  // The static reference RoomController.room of this peer.
  static RoomController* room(platform::App& app);

  RoomController();

  // ---- role order, infection order and the local seat ----
  // Entry k: the role number of role player k. Equal on every peer once the start has arrived.
  std::vector<int> roles;
  // Infection card indices in deck order.
  std::vector<int> sortedInfectedCity;
  // The local peer was the room master when it joined; cleared only by ResetMasterWhenLeaveRoom.
  bool isRoomMaster = false;
  // Index of the local player in the room's player list: 0 is the room master, role player k is
  // at k + 1.
  int myNumberInRoom = 0;
  int playersInRoom = 0;
  // `playersInRoom` as it stood when "RPC_SyncAllPlayer" arrived.
  int playersInRoomUsedForStart = 0;
  // Room master's peer only: peers that have reported the game scene loaded.
  int playersInGame = 0;
  // The room's custom property "difficulty", taken when joining.
  std::string difficulty;
  // The local nickname, copied when joining.
  std::string playerName;
  // Nicknames in player-list order, the room master's first; the roster shares this list.
  std::vector<std::string> allNamePlayerInRoom;
  bool isGameLoaded = false;
  // Set once this peer has created its pawn: a later join is a rejoin.
  bool isAlreadyInGameBefore = false;

  // ---- countdown (only with delayStart on) ----
  bool readyToCount = false;  // long count
  bool readyToStart = false;  // short count
  float startingTime = 60.0f;
  float lessThanMaxPlayer = 0.0f;
  float atMaxPlayer = kShortCount;
  float timeToStart = 0.0f;

  // ---- interface ----
  // The lock panel and its message belong to the controller's own object, so they are there in
  // the game scene; the rest belongs to the menu scene and reads as null once it is gone.
  platform::WeakRef<platform::SceneObject> lockWhenSomeoneDisconnect;
  ComponentRef<platform::Text> whoIsDisconnected;
  platform::WeakRef<platform::SceneObject> mainLobbyPanel, creatingRoomPanel, joinRoomPanel, roomPanel;
  platform::WeakRef<platform::SceneObject> creatingRoomScreen, joiningRoomScreen, loadingScreen;
  // Where listing rows go, and the template of one row, whose first child carries its text.
  platform::WeakRef<platform::SceneObject> playersPanel, playerListingTemplate;
  platform::WeakRef<platform::SceneObject> startButton;
  ComponentRef<platform::Text> roomNameText, roomSizeText, roomDifficultyText;
  // The loading screen's line of progress: "Memuat… 0%" when it is shown, then how far the game
  // scene is prepared while its load waits ("Memuat… 100%" in the last frame before it).
  ComponentRef<platform::Text> loadingProgressText;
  // On the facilitator's page: says that it holds the room again after being away.
  ComponentRef<platform::Text> masterStatusText;

  // ---- operations ----
  void StartGame();
  void LeaveRoom();
  void ResetMasterWhenLeaveRoom();
  // The pawn template of a role: "Nurse" for 0 and for any number without a role of its own.
  static std::string GetRoleNameFromNumber(int roleNumber);
  void OnSuccesfulReconnect();
  void ListPlayers();
  void ClearPlayerListings();
  void SetPlayerRole();
  void SetPlayerInfectedCity();
  void OnSceneFinishedLoading(int sceneIndex);
  // The pawn this peer created, if it is in the scene (also one made before a reload, replayed).
  players::PlayerAttributes* OwnPawn();
  void RestartTimer();
  // The lock panel's close control: the table goes on without the one who is gone.
  void _OnCloseLockPanel();
  // The facilitator's control on the end screens: the game scene again for the whole room, with the
  // same players, roles and orders, and a fresh table.
  void StartNewGame();

  // ---- room-wide actions ----
  // `playersCountedByMaster`: the room master's `playersInRoom` (the role players) at the start.
  void RPC_SyncAllPlayer(int32_t playersCountedByMaster);
  void RPC_LoadingScreen();
  void RPC_GetRandomizedRoleList(int32_t randomizedRoles);
  void RPC_GetRandomizedInfectionList(int32_t randomizedInfection);
  void RPC_LoadedGameScene();
  void RPC_CreatePlayer();
  void RPC_UnlockScreenAfterConnected();
  // Closes the lock panel on every peer and lets the clock run again where the setup has ended.
  void RPC_CloseLockPanel();

  // ---- room notifications ----
  void OnJoinedRoom() override;
  void OnPlayerEnteredRoom(const net::Player& player) override;
  void OnPlayerLeftRoom(const net::Player& player, bool inactive) override;
  void OnLeftRoom() override;
  void OnMasterClientSwitched(const net::Player& master) override;
  void OnCaughtUp() override;

  // The loading screen's line for a share from 0 to 1: "Memuat… 42%", rounded down so that
  // 100% means done.
  static std::string LoadingProgressLine(double progress);
  // The lock panel's message for a player who is gone.
  static std::string DisconnectMessage(const std::string& nickname);
  // The shuffle of the room master's lists: n times, a uniformly chosen entry moves to the end.
  static void Shuffle(std::vector<int>& list, platform::Random& random);
  // Order propagation: the first entry equal to `value` moves to the end. A value the list does
  // not hold changes nothing and returns false, so a stray action can never grow the list.
  static bool MoveToEnd(std::vector<int>& list, int value);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update(float dt) override;

 private:
  net::RoomClient* Client() const;
  // The room's head count as this peer sees it: `playersInRoom`, plus the room master itself on
  // its own peer, so that every peer reaches each step of the countdown at the same moment.
  int PlayersCountedForCountdown() const;
  // Writes the head count to the log and moves the countdown to its long or short count; true
  // when the room is at `maxPlayers`.
  bool CountPlayersForCountdown();
  // While the loading screen is up and a scene load waits, shows how far it is prepared.
  void ShowLoadingProgress();
  void Send(const std::string& name, net::ActionTarget target);
  void Send(const std::string& name, net::ActionTarget target, int32_t value);
  void CreatePawn(const std::string& templateName, int numberInRoom);

  net::NetIdentity* identity_ = nullptr;
  // Rows made by ListPlayers, paired with the names they appended: a row destroyed by
  // ClearPlayerListings stays a child until the end of the step, so the panel's children cannot
  // tell which rows are still listed.
  std::vector<platform::WeakRef<platform::SceneObject>> listingRows_;
  // The room master's "RPC_CreatePlayer" went out.
  bool createPlayerSent_ = false;
  // The pawn waits for the end of what the room hands over on joining.
  bool pawnCreationPending_ = false;
  platform::Signal<int>::ListenerId sceneLoadedListener_ = 0;
};

}  // namespace wabah::rooms
