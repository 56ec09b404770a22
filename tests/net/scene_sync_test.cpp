// Scene switches in the room's stream and networked creation: what runs before and after a load,
// which objects a peer creates and destroys, and which ones the local peer controls.

#include <gtest/gtest.h>

#include <limits>

#include "net/net_identity.h"
#include "net/room_client.h"
#include "net_test_scene.h"

namespace wabah::nettest {
namespace {

using harness::Peer;
using net::ActionTarget;
using Lines = std::vector<std::string>;

constexpr net::ViewId CreatedView(net::ActorNumber actor, uint32_t counter) {
  return (static_cast<net::ViewId>(actor) << net::kCreatedViewShift) | counter;
}

class SceneSyncTest : public NetTest {
 protected:
  // Writes "drawn scene N" to the peer's log at the end of each of its frames, where a front end
  // paints.
  static void JournalDrawnFrames(Peer& peer) {
    platform::App& app = peer.App();
    app.SetDrawHook([&app] {
      app.GetLog().Write("drawn scene " + std::to_string(app.GetSceneManager().CurrentIndex()));
    });
  }

  // The peer's runs and scene builds in order, with the frames drawn between them: a run of
  // equal drawn frames as one, and none before the first run or build.
  static Lines Sequence(Peer& peer) {
    Lines lines;
    for (const auto& line : peer.LogLines()) {
      const bool drawn = line.rfind("drawn scene", 0) == 0;
      if (!drawn && line.rfind("ran ", 0) != 0 && line.rfind("built scene", 0) != 0) continue;
      if (drawn && (lines.empty() || lines.back() == line)) continue;
      lines.push_back(line);
    }
    return lines;
  }

  static bool InScene(Peer& peer, int index) { return peer.App().GetSceneManager().CurrentIndex() == index; }
};

// A front end whose preparation of the game scene a test moves by hand.
struct ScriptedPreparation {
  double progress = 0;
  std::vector<int32_t> asked;

  void InstallOn(Peer& peer) {
    peer.App().GetServices().Emplace<net::ScenePreparation>(net::ScenePreparation{[this](int32_t scene) {
      if (asked.empty() || asked.back() != scene) asked.push_back(scene);
      return progress;
    }});
  }
};

TEST_F(SceneSyncTest, ASwitchRunsWhatCameBeforeThenDrawsAFrameThenLoadsThenRunsWhatCameAfterOnEveryPeer) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  for (Peer* peer : peers) JournalDrawnFrames(*peer);
  // Budi gets everything in one frame: the board action waits behind the load in his queue.
  harness.HoldInbound(budi);
  Send(ana, kControllerView, "RPC_Step", ActionTarget::AllBuffered, 1);
  ana.Room().LoadLevel(kGameScene);
  EXPECT_TRUE(InScene(ana, kMenuScene)) << "the master loaded in the frame that asked";
  ASSERT_TRUE(harness.Pump([&] { return InScene(ana, kGameScene); }));
  Send(ana, kBoardView, "RPC_Step", ActionTarget::AllBuffered, 2);
  harness.Settle();
  harness.ReleaseInbound(budi);
  harness.Settle();

  const Lines receiver{"ran Controller.RPC_Step 1", "drawn scene 0", "built scene 1", "ran Board.RPC_Step 2",
                       "drawn scene 1"};
  EXPECT_EQ(Sequence(ana), (Lines{"ran Controller.RPC_Step 1", "drawn scene 0", "built scene 1", "drawn scene 1",
                                  "ran Board.RPC_Step 2", "drawn scene 1"}));
  EXPECT_EQ(Sequence(budi), receiver);
  EXPECT_EQ(Sequence(*peers[2]), receiver);

  // A late joiner replays the switch by the same rule.
  Peer& dewi = harness.AddPeer("Dewi");
  JournalDrawnFrames(dewi);
  dewi.ClearLog();
  ASSERT_TRUE(harness.Join(dewi, "R"));
  EXPECT_EQ(Sequence(dewi), receiver);
  EXPECT_EQ(LogLinesWith(dewi, "Dropped"), Lines{});
}

TEST_F(SceneSyncTest, ALoadWaitsWhileThePeerPreparesTheSceneAndNothingQueuedRunsMeanwhile) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  ScriptedPreparation preparation;
  preparation.progress = 0.25;
  preparation.InstallOn(ana);

  ana.Room().LoadLevel(kGameScene);
  EXPECT_EQ(ana.Room().LoadProgress(), 0.25);
  harness.Settle();
  EXPECT_EQ(preparation.asked, std::vector<int32_t>{kGameScene});
  EXPECT_TRUE(InScene(budi, kGameScene));
  EXPECT_TRUE(InScene(ana, kMenuScene));
  EXPECT_TRUE(ana.Room().LoadPending());

  // Budi's action on the new board reaches Ana while she still waits: it waits with her.
  Send(budi, kBoardView, "RPC_Step", ActionTarget::All, 5);
  preparation.progress = 0.5;
  harness.Settle();
  EXPECT_EQ(Runs(ana), Lines{});
  EXPECT_EQ(ana.Room().LoadProgress(), 0.5);
  EXPECT_GT(ana.Room().QueuedItems(), 0u);

  preparation.progress = 1;
  harness.Settle();
  EXPECT_FALSE(ana.Room().LoadPending());
  EXPECT_EQ(ana.Room().LoadProgress(), 1.0);
  EXPECT_EQ(Runs(ana), (Lines{"built scene 1", "ran Board.RPC_Step 5"}));
  EXPECT_EQ(LogLinesWith(ana, "Dropped"), Lines{});
}

TEST_F(SceneSyncTest, APreparationThatReportsNonsenseDoesNotHoldTheLoad) {
  auto peers = RoomOf({"Ana", "Budi"});
  Peer& budi = *peers[1];
  ScriptedPreparation preparation;
  preparation.progress = std::numeric_limits<double>::quiet_NaN();
  preparation.InstallOn(budi);
  peers[0]->Room().LoadLevel(kGameScene);
  harness.Settle();
  EXPECT_TRUE(InScene(budi, kGameScene));
}

TEST_F(SceneSyncTest, WhatTheNewSceneSendsAsItStartsFollowsTheSwitch) {
  auto peers = RoomOf({"Ana", "Budi"});
  peers[0]->Room().LoadLevel(kDealScene);
  harness.Settle();
  const Lines expected{"built scene 2", "ran Board.RPC_Step 100"};
  EXPECT_EQ(Runs(*peers[0]), expected);
  EXPECT_EQ(Runs(*peers[1]), expected);

  Peer& citra = harness.AddPeer("Citra");
  citra.ClearLog();
  ASSERT_TRUE(harness.Join(citra, "R"));
  EXPECT_EQ(Runs(citra), expected);
}

TEST_F(SceneSyncTest, OnlyTheMastersLoadTravelsAndOnlyToPeersThatSyncScenes) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  peers[2]->Room().SetAutomaticallySyncScene(false);

  peers[1]->Room().LoadLevel(kGameScene);  // not the master: a local load
  harness.Settle();
  EXPECT_EQ(Runs(*peers[0]), Lines{});
  EXPECT_EQ(Runs(*peers[1]), Lines{"built scene 1"});
  EXPECT_EQ(Runs(*peers[2]), Lines{});

  peers[0]->Room().LoadLevel(kGameScene);
  harness.Settle();
  EXPECT_EQ(Runs(*peers[0]), Lines{"built scene 1"});
  EXPECT_EQ(Runs(*peers[1]), (Lines{"built scene 1", "built scene 1"}));
  EXPECT_EQ(Runs(*peers[2]), Lines{});
}

TEST_F(SceneSyncTest, ACreatedObjectAppearsOnEveryPeerAtItsPositionControlledByItsCreator) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  Peer& budi = *peers[1];
  net::NetIdentity* pawn = budi.Room().Instantiate("Prefabs/Pawn", -35, 21, 0);
  ASSERT_NE(pawn, nullptr);
  const net::ViewId view = CreatedView(2, 1);
  EXPECT_EQ(pawn->View(), view);
  harness.Settle();

  const std::string viewText = std::to_string(view);
  EXPECT_EQ(LogLinesWith(budi, "pawn"), Lines{"pawn " + viewText + " mine"});
  for (Peer* other : {peers[0], peers[2]}) {
    EXPECT_EQ(LogLinesWith(*other, "pawn"), Lines{"pawn " + viewText + " theirs"}) << other->Name();
    net::NetIdentity* copy = Identity(*other, view);
    ASSERT_NE(copy, nullptr) << other->Name();
    EXPECT_EQ(copy->Object().Position(), (platform::Vector3{-35, 21, 0}));
    EXPECT_EQ(copy->Object().Name(), "Pawn");
    EXPECT_EQ(copy->Creator(), 2);
  }

  // Actions on the pawn reach the pawn on every peer; later creations count on.
  Send(*peers[2], view, "RPC_Step", ActionTarget::All, 4);
  EXPECT_EQ(budi.Room().Instantiate("Prefabs/Pawn", 0, 0, 0)->View(), CreatedView(2, 2));
  harness.Settle();
  for (Peer* peer : peers) EXPECT_EQ(Runs(*peer), Lines{"ran Pawn.RPC_Step 4"}) << peer->Name();

  Peer& dewi = harness.AddPeer("Dewi");
  ASSERT_TRUE(harness.Join(dewi, "R"));
  EXPECT_NE(Identity(dewi, CreatedView(2, 1)), nullptr);
  EXPECT_NE(Identity(dewi, CreatedView(2, 2)), nullptr);
}

TEST_F(SceneSyncTest, CreationNeedsARoomAndAKnownTemplate) {
  Peer& ana = harness.AddPeer("Ana");
  EXPECT_EQ(ana.Room().Instantiate("Prefabs/Pawn", 0, 0, 0), nullptr);
  ASSERT_TRUE(harness.CreateRoom(ana, "R"));
  EXPECT_EQ(ana.Room().Instantiate("Prefabs/Dragon", 0, 0, 0), nullptr);
  EXPECT_EQ(ana.Room().Instantiate("Pawn", 0, 0, 0), nullptr);
  // The failures used no identity.
  EXPECT_EQ(ana.Room().Instantiate("Prefabs/Pawn", 0, 0, 0)->View(), CreatedView(1, 1));
}

TEST_F(SceneSyncTest, SceneObjectsAreControlledByTheMasterAndCreatedOnesByTheirCreator) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  net::NetIdentity* budisPawn = peers[1]->Room().Instantiate("Prefabs/Pawn", 0, 0, 0);
  harness.Settle();
  const net::ViewId pawn = budisPawn->View();
  auto mine = [&](net::ViewId view) {
    std::vector<bool> result;
    for (Peer* peer : peers) result.push_back(Identity(*peer, view)->IsMine());
    return result;
  };
  EXPECT_EQ(mine(kControllerView), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(mine(pawn), (std::vector<bool>{false, true, false}));

  ASSERT_TRUE(harness.Leave(*peers[0]));
  EXPECT_FALSE(Identity(*peers[0], kControllerView)->IsMine());  // out of the room
  EXPECT_TRUE(Identity(*peers[1], kControllerView)->IsMine());
  EXPECT_FALSE(Identity(*peers[2], kControllerView)->IsMine());
  EXPECT_TRUE(Identity(*peers[1], pawn)->IsMine());
  EXPECT_FALSE(Identity(*peers[2], pawn)->IsMine());
}

TEST_F(SceneSyncTest, APlayerWhoLeavesForGoodTakesItsObjectsAlongOnEveryPeer) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"}, PlayerTtl(60000));
  Peer& budi = *peers[1];
  Peer& citra = *peers[2];
  const net::ViewId budisPawn = budi.Room().Instantiate("Prefabs/Pawn", 0, 0, 0)->View();
  const net::ViewId citrasPawn = citra.Room().Instantiate("Prefabs/Pawn", 0, 0, 0)->View();
  harness.Settle();

  // Inactive: the seat and the pawn stay for the others.
  harness.Drop(budi);
  EXPECT_NE(Identity(*peers[0], budisPawn), nullptr);
  EXPECT_NE(Identity(citra, budisPawn), nullptr);

  // Gone for good: the pawn goes everywhere, and the room's log forgets it.
  harness.AdvanceTime(std::chrono::milliseconds(61000), std::chrono::milliseconds(1000));
  EXPECT_EQ(Identity(*peers[0], budisPawn), nullptr);
  EXPECT_EQ(Identity(citra, budisPawn), nullptr);
  EXPECT_NE(Identity(*peers[0], citrasPawn), nullptr);
  peers[0]->ClearLog();
  Send(citra, citrasPawn, "RPC_Step", ActionTarget::All, 2);
  harness.Settle();
  EXPECT_EQ(Runs(*peers[0]), Lines{"ran Pawn.RPC_Step 2"});

  Peer& dewi = harness.AddPeer("Dewi");
  ASSERT_TRUE(harness.Join(dewi, "R"));
  EXPECT_EQ(Identity(dewi, budisPawn), nullptr);
  EXPECT_NE(Identity(dewi, citrasPawn), nullptr);

  // The dropped peer kept its copies for a resume until the room says its seat is gone.
  EXPECT_NE(Identity(budi, citrasPawn), nullptr);
  ASSERT_TRUE(harness.Reconnect(budi));
  EXPECT_FALSE(harness.Rejoin(budi, "R"));
  EXPECT_EQ(Identity(budi, budisPawn), nullptr);
  EXPECT_EQ(Identity(budi, citrasPawn), nullptr);
}

TEST_F(SceneSyncTest, ARejoinBringsBackTheObjectsOnceEach) {
  auto peers = RoomOf({"Ana", "Budi"}, PlayerTtl(60000));
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  const net::ViewId anasPawn = ana.Room().Instantiate("Prefabs/Pawn", 0, 0, 0)->View();
  const net::ViewId budisPawn = budi.Room().Instantiate("Prefabs/Pawn", 0, 0, 0)->View();
  harness.Settle();

  harness.Drop(budi);
  ASSERT_TRUE(harness.Reconnect(budi));
  ASSERT_TRUE(harness.Rejoin(budi, "R"));

  auto count = [](Peer& peer, net::ViewId view) {
    int n = 0;
    for (auto* identity : peer.App().GetScene().FindObjectsOfType<net::NetIdentity>(platform::FindInactive::Include)) {
      n += identity->View() == view && !identity->IsDestroyed();
    }
    return n;
  };
  for (Peer* peer : peers) {
    EXPECT_EQ(count(*peer, anasPawn), 1) << peer->Name();
    EXPECT_EQ(count(*peer, budisPawn), 1) << peer->Name();
  }
  EXPECT_TRUE(Identity(budi, budisPawn)->IsMine());
  // A new creation after the rejoin does not reuse the pawn's identity.
  EXPECT_EQ(budi.Room().Instantiate("Prefabs/Pawn", 0, 0, 0)->View(), CreatedView(2, 2));
}

}  // namespace
}  // namespace wabah::nettest
