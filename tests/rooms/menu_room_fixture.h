#pragma once

// Multi-peer tests of the menu scene: every peer runs the real menu and game scenes from the
// built-in configuration (with the overrides a test sets in `config` before adding peers), and
// the test drives them as a player would, by pressing controls and typing into fields by their
// object names.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/game_manager.h"
#include "harness/room_harness.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/button.h"
#include "platform/dropdown.h"
#include "platform/input_field.h"
#include "platform/scene.h"
#include "platform/text.h"
#include "players/player_attributes.h"
#include "rooms/lobby_manager.h"
#include "rooms/reconnect_and_rejoin.h"
#include "rooms/room_controller.h"
#include "scenes/game_scene_builder.h"
#include "scenes/menu_scene_builder.h"

namespace wabah::roomtest {

using harness::Peer;
using Lines = std::vector<std::string>;

inline scenes::MenuSceneConfig BuiltInMenuConfig() {
  auto loaded = scenes::MenuSceneConfig::Embedded();
  EXPECT_TRUE(loaded) << loaded.error;
  return loaded ? *loaded.value : scenes::MenuSceneConfig{};
}

inline scenes::GameSceneConfig BuiltInGameConfig() {
  auto loaded = scenes::GameSceneConfig::Embedded();
  EXPECT_TRUE(loaded) << loaded.error;
  return loaded ? *loaded.value : scenes::GameSceneConfig{};
}

// Registers both scenes on a peer and loads the menu, as the game's entry points do.
// `userKey`: the key a page kept from before (empty: a new one).
inline void BuildScenes(platform::App& app, const scenes::MenuSceneConfig& menu, const std::string& userKey = {}) {
  scenes::MenuSceneBuilder(menu, {.serverUrl = "inproc://lobby",
                                  .regionHint = "",
                                  .nickname = "",
                                  .appVersion = "test",
                                  .userKey = userKey})
      .Register(app);
  scenes::GameSceneBuilder(BuiltInGameConfig()).Register(app, menu.multiplayerScene);
  app.LoadScene(scenes::MenuSceneBuilder::kSceneIndex);
}

inline rooms::RoomController& Controller(Peer& peer) {
  auto* controller = rooms::RoomController::room(peer.App());
  if (!controller) throw std::logic_error(peer.Name() + " has no room controller");
  return *controller;
}

inline rooms::LobbyManager& Lobby(Peer& peer) {
  auto* lobby = rooms::LobbyManager::lobby(peer.App());
  if (!lobby) throw std::logic_error(peer.Name() + " has no lobby");
  return *lobby;
}

// The object named `name` if it is shown (active with all its parents), else null.
inline platform::SceneObject* Shown(Peer& peer, const std::string& name) {
  return peer.App().GetScene().Find(name);
}

inline bool IsShown(Peer& peer, const std::string& name) { return Shown(peer, name) != nullptr; }

// The text of the shown object `name`; "<hidden>" when it is not shown.
inline std::string TextOf(Peer& peer, const std::string& name) {
  platform::SceneObject* object = Shown(peer, name);
  if (!object) return "<hidden>";
  auto* text = object->GetComponent<platform::Text>();
  return text ? text->GetText() : "<no text>";
}

// Presses a shown control as a player would; fails the test when it cannot be pressed.
inline void Press(Peer& peer, const std::string& name) {
  platform::SceneObject* object = Shown(peer, name);
  ASSERT_NE(object, nullptr) << name << " is not shown on " << peer.Name();
  auto* button = object->GetComponent<platform::Button>();
  ASSERT_NE(button, nullptr) << name << " is no button";
  EXPECT_TRUE(button->Click()) << name << " did not take the press on " << peer.Name();
}

inline void Type(Peer& peer, const std::string& name, const std::string& text) {
  platform::SceneObject* object = Shown(peer, name);
  ASSERT_NE(object, nullptr) << name << " is not shown on " << peer.Name();
  auto* field = object->GetComponent<platform::InputField>();
  ASSERT_NE(field, nullptr) << name << " is no text field";
  field->SetText(text);
}

inline void Choose(Peer& peer, const std::string& name, int option) {
  platform::SceneObject* object = Shown(peer, name);
  ASSERT_NE(object, nullptr) << name << " is not shown on " << peer.Name();
  auto* dropdown = object->GetComponent<platform::Dropdown>();
  ASSERT_NE(dropdown, nullptr) << name << " is no dropdown";
  dropdown->SetValue(option);
}

// The waiting room's rows, top to bottom.
inline Lines Listing(Peer& peer) {
  Lines rows;
  platform::SceneObject* panel = Shown(peer, "PlayerListingPanel");
  if (!panel) return rows;
  for (platform::SceneObject* row : panel->Children()) {
    if (row->IsActiveInHierarchy() && row->ChildCount() > 0) {
      rows.push_back(row->Child(0).GetComponent<platform::Text>()->GetText());
    }
  }
  return rows;
}

// The pawns on a peer, in scene order: template name, turn index and nickname of each record.
struct PawnSeen {
  std::string name;
  int numberInRoom = 0;
  std::string playerName;
  int playerRole = 0;
  bool mine = false;
  bool operator==(const PawnSeen&) const = default;
};

inline std::vector<PawnSeen> Pawns(Peer& peer) {
  std::vector<PawnSeen> pawns;
  for (auto* record :
       peer.App().GetScene().FindObjectsOfType<players::PlayerAttributes>(platform::FindInactive::Include)) {
    if (record->IsDestroyed() || record->Object().IsDestroyed()) continue;
    pawns.push_back({record->Object().Name(), record->numberInRoom, record->playerName, record->playerRole,
                     record->pv && record->pv->IsMine()});
  }
  return pawns;
}

inline std::vector<PawnSeen> OwnPawns(Peer& peer) {
  std::vector<PawnSeen> own;
  for (auto& pawn : Pawns(peer)) {
    if (pawn.mine) own.push_back(pawn);
  }
  return own;
}

inline Lines LogLinesWith(Peer& peer, const std::string& text) {
  Lines found;
  for (const auto& line : peer.LogLines()) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

// A seat store over a text that several "pages" of one player share, like a tab's storage.
class SharedSeatStore final : public platform::SeatStore {
 public:
  explicit SharedSeatStore(std::shared_ptr<std::optional<std::string>> text) : text_(std::move(text)) {}
  std::optional<std::string> Load() override { return *text_; }
  void Save(std::string_view seat) override { *text_ = std::string(seat); }
  void Clear() override { text_->reset(); }

 private:
  std::shared_ptr<std::optional<std::string>> text_;
};

class MenuRoomTest : public ::testing::Test {
 protected:
  // Read when each peer is added, so a test may change it before adding peers.
  scenes::MenuSceneConfig config = BuiltInMenuConfig();
  // The user key of the next peer added (a page that kept its seat); empty: a new one.
  std::string nextUserKey;
  // The seat storage of the next peer added (a browser tab's), none when null.
  std::shared_ptr<std::optional<std::string>> nextSeatStorage;
  harness::RoomHarness harness{[this](platform::App& app) {
    if (nextSeatStorage) app.SetSeatStore(std::make_unique<SharedSeatStore>(nextSeatStorage));
    BuildScenes(app, config, nextUserKey);
  }};

  // A connected peer at the lobby's main panel.
  Peer& AddPlayer(const std::string& name) {
    Peer& peer = harness.AddPeer(name);
    harness.Settle();
    EXPECT_TRUE(IsShown(peer, "MainPanel")) << name << " is not at the lobby";
    return peer;
  }

  // Through the create-room panel. Size and difficulty are dropdown entries.
  void CreateRoom(Peer& peer, const std::string& nickname, const std::string& room, int sizeOption = 4,
                  int difficultyOption = 0) {
    Press(peer, "OpenCreateRoomPanelButton");
    Type(peer, "CreatePlayerNameInput", nickname);
    Type(peer, "RoomNameInput", room);
    Choose(peer, "RoomSizeDropdown", sizeOption);
    Choose(peer, "DifficultyDropdown", difficultyOption);
    Press(peer, "CreateRoomButton");
    harness.Settle();
  }

  void JoinRoom(Peer& peer, const std::string& nickname, const std::string& room) {
    Press(peer, "OpenJoinRoomPanelButton");
    Type(peer, "JoinPlayerNameInput", nickname);
    Type(peer, "JoinRoomNameInput", room);
    Press(peer, "JoinRoomButton");
    harness.Settle();
  }

  // A room "R" created by the first name (the room master) and joined by the rest, in order.
  std::vector<Peer*> WaitingRoom(std::initializer_list<const char*> names) {
    std::vector<Peer*> peers;
    for (const char* name : names) {
      Peer& peer = AddPlayer(name);
      if (peers.empty()) {
        CreateRoom(peer, name, "R");
      } else {
        JoinRoom(peer, name, "R");
      }
      EXPECT_TRUE(peer.Room().InRoom()) << name << " is not in the room";
      peers.push_back(&peer);
    }
    return peers;
  }

  // Two peers act at once: both requests are held until both are made, then the room gets them in
  // the order given.
  void AtOnce(Peer& first, const std::function<void()>& firstAct, Peer& second,
              const std::function<void()>& secondAct) {
    harness.HoldOutbound(first);
    harness.HoldOutbound(second);
    firstAct();
    secondAct();
    harness.ReleaseOutbound(first);
    harness.ReleaseOutbound(second);
    harness.Settle();
  }

  using TabStorage = std::shared_ptr<std::optional<std::string>>;
  // A page whose tab keeps its user key and its seat in `tab`, as a browser does.
  Peer& AddPlayerWithTab(const std::string& name, const std::string& key, TabStorage tab) {
    nextUserKey = key;
    nextSeatStorage = std::move(tab);
    Peer& peer = AddPlayer(name);
    nextUserKey.clear();
    nextSeatStorage.reset();
    return peer;
  }

  // The page of that tab loaded again: it takes its seat back by itself.
  Peer& ReloadPage(const std::string& name, const std::string& key, TabStorage tab) {
    nextUserKey = key;
    nextSeatStorage = std::move(tab);
    Peer& peer = harness.AddPeer(name);
    nextUserKey.clear();
    nextSeatStorage.reset();
    harness.Settle();
    return peer;
  }

  // Ana the facilitator and Budi, then Citra on a page that keeps its seat in `tab`; the game
  // started and Play pressed.
  std::vector<Peer*> StartedGameWithCitrasTab(const std::string& key, TabStorage tab) {
    auto peers = WaitingRoom({"Ana", "Budi"});
    Peer& citra = AddPlayerWithTab("Citra", key, std::move(tab));
    JoinRoom(citra, "Citra", "R");
    peers.push_back(&citra);
    Press(*peers[0], "StartButton");
    harness.Settle();
    Press(*peers[0], "EndSetupButton");
    harness.Settle();
    return peers;
  }

  bool InGameScene(Peer& peer) {
    return peer.App().GetSceneManager().CurrentIndex() == config.multiplayerScene;
  }
};

}  // namespace wabah::roomtest
