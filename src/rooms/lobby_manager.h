#pragma once

#include <cstdint>
#include <string>

#include "net/room_client.h"
#include "platform/component.h"
#include "rooms/plain_text.h"

namespace wabah::platform {
class App;
class Dropdown;
class InputField;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::rooms {

// The lobby of the menu scene: connects to the room service as the menu starts, gathers the
// nickname, the room name, size and difficulty from its fields and dropdowns, and asks the
// service to create or join a room. The room controller takes over once the service reports
// the join.
class LobbyManager : public platform::Component, public net::RoomListener {
 public:
  // What the nickname and room-name fields accept. The byte bounds are the room service's.
  static constexpr TextLimit kNicknameLimit{20, 32};
  static constexpr TextLimit kRoomNameLimit{30, 64};
  static constexpr const char* kEmptyRoomName = "please fill the room";

  // The static reference LobbyManager.lobby of this peer: the lobby of the current menu scene.
  static LobbyManager* lobby(platform::App& app);

  explicit LobbyManager(net::ConnectSettings connectSettings = {});

  // ---- entries ----
  std::string playerName;  // empty when none was typed
  std::string roomName;
  int roomSize = 3;  // 3 to 6, the room master included
  std::string roomDifficulty = "easy";
  std::string specificRoomName;

  // ---- interface ----
  platform::Text* feedbackText = nullptr;  // the lobby's message line
  platform::SceneObject* MainPanel = nullptr;
  platform::SceneObject* connectingScreen = nullptr;
  platform::SceneObject* creatingRoomScreen = nullptr;
  platform::SceneObject* joiningRoomScreen = nullptr;
  platform::Dropdown* roomSizeDD = nullptr;
  platform::Dropdown* difficultyDD = nullptr;
  platform::InputField* playerNameIF = nullptr;
  platform::InputField* roomNameIF = nullptr;
  platform::InputField* playerFromJoinPlayerNameInputField = nullptr;
  // The nickname field beside the random join of the main panel.
  platform::InputField* playerRandomNameIF = nullptr;
  platform::InputField* playerFromJoinRoomNameInputField = nullptr;

  // ---- operations bound to the lobby's controls ----
  void OnPlayerNameChanged(const std::string& nameInput);
  void OnRoomNameChanged(const std::string& roomNameInput);
  void OnSpecificRoomNameChanged(const std::string& roomNameInput);
  void OnRoomSizeChanged(int roomSizePlayer);
  void OnSetDifficultyChanged(int difficultyOption);
  void CreateRoom();
  void JoinSpecificMatch();
  void JoinRandomMatch();
  void LeaveInWaitingRoom();

  // ---- room notifications ----
  void OnConnected() override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnCreateRoomFailed(net::ErrorCode code, const std::string& message) override;

  // The dropdown tables: the value behind an entry index, or the current value for an index
  // without one.
  static int RoomSizeForOption(int option, int current);
  static std::string DifficultyForOption(int option, const std::string& current);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  enum class Request : uint8_t { None, Create, JoinByName, JoinRandom, TakeSeatBack };

  net::RoomClient* Client() const;
  // A seat kept from an earlier run of this page is rejoined as soon as the lobby is connected.
  void TakeSeatBack();
  // The nickname rule, applied before every create or join.
  void SetNickname();
  void ShowFeedback(std::string message);
  void JoinByNameFailed(const std::string& why);

  net::ConnectSettings connectSettings_;
  Request pending_ = Request::None;
};

}  // namespace wabah::rooms
