#pragma once

// A small two-scene world for the room tests. Every handler writes what it ran to the App's
// diagnostic log ("ran Board.RPC_Step 2"), and every scene build writes "built scene N", so a
// test compares one peer's whole sequence of runs and loads.
//
//   scene 0 (menu): "Controller" (view 1, kept across loads): Recorder
//   scene 1 (game): "Board" (view 2): Recorder, Counter
//                   "Outbreak" (view 3), "Rate" (view 4): Level
//                   "Deck" (view 5): DrawCard(int) ; "Infection" (view 6): DrawCard()
//   scene 2 (deal): "Board" (view 2): Recorder, Dealer
//   prefab "Prefabs/Pawn": NetIdentity, Recorder, PawnProbe

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/room_harness.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/scene.h"

namespace wabah::nettest {

inline constexpr net::ViewId kControllerView = 1;
inline constexpr net::ViewId kBoardView = 2;
inline constexpr net::ViewId kOutbreakView = 3;
inline constexpr net::ViewId kRateView = 4;
inline constexpr net::ViewId kDeckView = 5;
inline constexpr net::ViewId kInfectionView = 6;
inline constexpr int kMenuScene = 0;
inline constexpr int kGameScene = 1;
inline constexpr int kDealScene = 2;

// Runs whatever it is sent and writes it down.
class Recorder : public platform::Cloneable<Recorder> {
 public:
  Recorder() {
    RegisterAction("RPC_Step", &Recorder::RPC_Step);
    RegisterAction("RPC_Text", &Recorder::RPC_Text);
    RegisterAction("RPC_Pair", &Recorder::RPC_Pair);
  }
  void RPC_Step(int32_t n) { WriteLog("ran " + Object().Name() + ".RPC_Step " + std::to_string(n)); }
  void RPC_Text(const std::string& text) { WriteLog("ran " + Object().Name() + ".RPC_Text " + text); }
  void RPC_Pair(int32_t n, std::string text) {
    WriteLog("ran " + Object().Name() + ".RPC_Pair " + std::to_string(n) + " " + text);
  }
};

// A cube count: what the handler sees when it runs, to check that the effect is visible to code
// right after the send.
class Counter : public platform::Cloneable<Counter> {
 public:
  Counter() { RegisterAction("RPC_YellowPlus", &Counter::RPC_YellowPlus); }
  void RPC_YellowPlus(int32_t cityId) {
    ++cubes;
    WriteLog("ran Board.RPC_YellowPlus " + std::to_string(cityId));
  }
  int cubes = 0;
};

// A track moved by "RPC_ChangeLevel"; the outbreak and infection-rate tracks both are one.
class Level : public platform::Cloneable<Level> {
 public:
  Level() { RegisterAction("RPC_ChangeLevel", &Level::RPC_ChangeLevel); }
  void RPC_ChangeLevel(int32_t level) { this->level = level; }
  int level = 0;
};

class DeckDraw : public platform::Cloneable<DeckDraw> {
 public:
  DeckDraw() { RegisterAction("RPC_DrawCard", &DeckDraw::RPC_DrawCard); }
  void RPC_DrawCard(int32_t numberInRoom) { WriteLog("ran Deck.RPC_DrawCard " + std::to_string(numberInRoom)); }
};

class InfectionDraw : public platform::Cloneable<InfectionDraw> {
 public:
  InfectionDraw() { RegisterAction("RPC_DrawCard", &InfectionDraw::RPC_DrawCard); }
  void RPC_DrawCard() { WriteLog("ran Infection.RPC_DrawCard"); }
};

// Deals at its first frame on the master's peer, as the player deck does: the deal must follow
// the scene switch in the room's stream.
class Dealer : public platform::Cloneable<Dealer> {
 protected:
  void Start() override {
    auto* identity = GetComponent<net::NetIdentity>();
    if (identity->IsMine()) net::FindRoomClient(GetApp())->Send(*identity, "RPC_Step", net::ActionTarget::AllBuffered, 100);
  }
};

// Says, as it wakes, whether the local peer controls the pawn: that is when a pawn decides
// whether to wire itself into the scene.
class PawnProbe : public platform::Cloneable<PawnProbe> {
 protected:
  void Awake() override {
    auto* identity = GetComponent<net::NetIdentity>();
    WriteLog("pawn " + std::to_string(identity->View()) + (identity->IsMine() ? " mine" : " theirs"));
  }
};

inline void BuildTestWorld(platform::App& app) {
  app.GetSceneManager().Register(kMenuScene, [](platform::App& app) {
    app.GetLog().Write("built scene 0");
    platform::SceneObject& controller = app.GetScene().CreateObject("Controller");
    controller.AddComponent<net::NetIdentity>(kControllerView);
    controller.AddComponent<Recorder>();
    controller.DontDestroyOnLoad();
  });
  app.GetSceneManager().Register(kGameScene, [](platform::App& app) {
    app.GetLog().Write("built scene 1");
    platform::Scene& scene = app.GetScene();
    platform::SceneObject& board = scene.CreateObject("Board");
    board.AddComponent<net::NetIdentity>(kBoardView);
    board.AddComponent<Recorder>();
    board.AddComponent<Counter>();
    for (auto [name, view] : {std::pair{"Outbreak", kOutbreakView}, std::pair{"Rate", kRateView}}) {
      platform::SceneObject& track = scene.CreateObject(name);
      track.AddComponent<net::NetIdentity>(view);
      track.AddComponent<Level>();
    }
    platform::SceneObject& deck = scene.CreateObject("Deck");
    deck.AddComponent<net::NetIdentity>(kDeckView);
    deck.AddComponent<DeckDraw>();
    platform::SceneObject& infection = scene.CreateObject("Infection");
    infection.AddComponent<net::NetIdentity>(kInfectionView);
    infection.AddComponent<InfectionDraw>();
  });
  app.GetSceneManager().Register(kDealScene, [](platform::App& app) {
    app.GetLog().Write("built scene 2");
    platform::SceneObject& board = app.GetScene().CreateObject("Board");
    board.AddComponent<net::NetIdentity>(kBoardView);
    board.AddComponent<Recorder>();
    board.AddComponent<Dealer>();
  });
  app.GetPrefabs().Register("Prefabs/Pawn", [](platform::SceneObject& root) {
    root.AddComponent<net::NetIdentity>();
    root.AddComponent<Recorder>();
    root.AddComponent<PawnProbe>();
  });
  if (auto* room = net::FindRoomClient(app)) room->SetAutomaticallySyncScene(true);
  app.LoadScene(kMenuScene);
}

// The identity with `view` in the peer's scene (hidden objects included), or null.
inline net::NetIdentity* Identity(harness::Peer& peer, net::ViewId view) {
  for (auto* identity : peer.App().GetScene().FindObjectsOfType<net::NetIdentity>(platform::FindInactive::Include)) {
    if (identity->View() == view && !identity->IsDestroyed()) return identity;
  }
  return nullptr;
}

template <class T>
T* ComponentOn(harness::Peer& peer, net::ViewId view) {
  net::NetIdentity* identity = Identity(peer, view);
  return identity ? identity->GetComponent<T>() : nullptr;
}

// The peer's runs and scene builds, in order ("ran …", "built scene …").
inline std::vector<std::string> Runs(harness::Peer& peer) {
  std::vector<std::string> runs;
  for (const auto& line : peer.LogLines()) {
    if (line.rfind("ran ", 0) == 0 || line.rfind("built scene", 0) == 0) runs.push_back(line);
  }
  return runs;
}

// Log lines that contain `text`.
inline std::vector<std::string> LogLinesWith(harness::Peer& peer, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& line : peer.LogLines()) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

// Room options with a player time-to-live, the rest as the service sets them.
inline net::RoomOptions PlayerTtl(int32_t ms) {
  net::RoomOptions options;
  options.playerTtlMs = ms;
  return options;
}

// A harness whose peers all run the test world.
class NetTest : public ::testing::Test {
 protected:
  harness::RoomHarness harness{BuildTestWorld};

  // Sends on the identity with `view` in the sender's scene.
  template <class... Args>
  void Send(harness::Peer& sender, net::ViewId view, const std::string& name, net::ActionTarget target,
            Args&&... args) {
    net::NetIdentity* identity = Identity(sender, view);
    ASSERT_NE(identity, nullptr) << sender.Name() << " has no view " << view;
    sender.Room().Send(*identity, name, target, std::forward<Args>(args)...);
  }

  // A room "R" made by the first peer, joined by the rest; every peer's log cleared after.
  std::vector<harness::Peer*> RoomOf(std::initializer_list<const char*> names, const net::RoomOptions& options = {}) {
    std::vector<harness::Peer*> peers;
    for (const char* name : names) {
      harness::Peer& peer = harness.AddPeer(name);
      const bool inRoom = peers.empty() ? harness.CreateRoom(peer, "R", options) : harness.Join(peer, "R");
      EXPECT_TRUE(inRoom) << name << " is not in the room";
      peers.push_back(&peer);
    }
    for (auto* peer : peers) {
      peer->ClearLog();
      peer->ClearEvents();
    }
    return peers;
  }
};

}  // namespace wabah::nettest
