// The room controller across several peers: the waiting room's listing, the start with its
// orders, counts and pawns, the countdown, the lock panel, and players who come late.

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <memory>
#include <ostream>

#include "menu_room_fixture.h"

namespace wabah::roomtest {
namespace {

// Runs several peers from the waiting room into the game and compares what their controllers,
// panels and pawns show. The first peer added is the room master, whose press or countdown starts
// the game and whose orders the others take over. Tests hold a peer's traffic to fix the order of
// events, and step simulated time for countdowns and reconnects. Expected counts often differ by
// one between the room master and the rest, because the room master counts the role players alone.
// StartedGame stops at the loaded game scene, before the setup is ended.
class RoomControllerRoomTest : public MenuRoomTest {
 protected:
  // A started game of a room master and three role players, with the start control.
  std::vector<Peer*> StartedGame() {
    auto peers = WaitingRoom({"Ana", "Budi", "Citra", "Dewi"});
    Press(*peers[0], "StartButton");
    harness.Settle();
    for (Peer* peer : peers) EXPECT_TRUE(InGameScene(*peer)) << peer->Name() << " is not in the game scene";
    return peers;
  }
};

TEST_F(RoomControllerRoomTest, TheListingPutsTheRoomMasterFirstAndTheRolePlayersInJoiningOrder) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
  // A row's number is the player's place in joining order, the same value that each peer holds as
  // its own myNumberInRoom.
  const Lines rows{"0. Ana", "1. Budi", "2. Citra"};
  for (size_t i = 0; i < peers.size(); ++i) {
    Peer& peer = *peers[i];
    SCOPED_TRACE(peer.Name());
    EXPECT_EQ(Listing(peer), rows);
    EXPECT_EQ(Controller(peer).allNamePlayerInRoom, (Lines{"Ana", "Budi", "Citra"}));
    EXPECT_EQ(Controller(peer).myNumberInRoom, static_cast<int>(i));
    EXPECT_EQ(TextOf(peer, "RoomNameText"), "Room Name: R");
    // The fixture's default size entry is 4, which gives a room for 6.
    EXPECT_EQ(TextOf(peer, "RoomSizeText"), "Max Player: 6");
    EXPECT_EQ(TextOf(peer, "RoomDifficultyText"), "Difficulty: easy");
    EXPECT_EQ(Controller(peer).difficulty, "easy");
    EXPECT_EQ(IsShown(peer, "StartButton"), i == 0);
    EXPECT_EQ(Controller(peer).isRoomMaster, i == 0);
    for (const char* hidden :
         {"MainPanel", "CreateRoomPanel", "JoinRoomPanel", "CreatingRoomScreen", "JoiningRoomScreen"}) {
      EXPECT_FALSE(IsShown(peer, hidden)) << hidden;
    }
  }
  // The filter keeps entries containing "the room.", so Ana's log must show her own entry first
  // and then one line for each later player, without repeats.
  EXPECT_EQ(LogLinesWith(*peers[0], "the room."),
            (Lines{"You have joined the room.", "Budi has joined the room.", "Citra has joined the room."}));
}

TEST_F(RoomControllerRoomTest, PlayersWhoEnterInTheSameFrameAreEachListedOnce) {
  auto peers = WaitingRoom({"Ana"});
  Peer& ana = *peers[0];
  // Keeps both arrivals back from Ana until Budi and Citra are in. Without the hold, the settling
  // inside each join would show her one player at a time.
  harness.HoldInbound(ana);
  for (const char* name : {"Budi", "Citra"}) {
    Peer& peer = AddPlayer(name);
    JoinRoom(peer, name, "R");
  }
  harness.ReleaseInbound(ana);
  harness.Settle();
  EXPECT_EQ(Listing(ana), (Lines{"0. Ana", "1. Budi", "2. Citra"}));
  EXPECT_EQ(Controller(ana).allNamePlayerInRoom, (Lines{"Ana", "Budi", "Citra"}));
}

TEST_F(RoomControllerRoomTest, ARoomsSizeAndDifficultyReachTheWaitingRoomOfEveryone) {
  Peer& ana = AddPlayer("Ana");
  // Size entry 3 gives 5 players where entry 4 gave 6, so the entry is two below the size.
  // Difficulty entry 3 is "hard", entry 0 "easy".
  CreateRoom(ana, "Ana", "R", 3, 3);
  Peer& budi = AddPlayer("Budi");
  JoinRoom(budi, "Budi", "R");
  for (Peer* peer : {&ana, &budi}) {
    EXPECT_EQ(TextOf(*peer, "RoomSizeText"), "Max Player: 5");
    EXPECT_EQ(TextOf(*peer, "RoomDifficultyText"), "Difficulty: hard");
    EXPECT_EQ(Controller(*peer).difficulty, "hard");
  }
}

TEST_F(RoomControllerRoomTest, APlayerWhoLeavesTheWaitingRoomMovesTheLaterOnesUpAndSeesNoLockPanel) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra", "Dewi"});
  Peer& budi = *peers[1];
  Press(budi, "LeaveRoomButton");
  harness.Settle();

  EXPECT_TRUE(IsShown(budi, "MainPanel"));
  EXPECT_FALSE(IsShown(budi, "RoomPanel"));
  EXPECT_FALSE(budi.Room().InRoom());
  // Index 1 is Budi, who has left; the other three must agree on the new listing.
  for (size_t i : {0u, 2u, 3u}) {
    Peer& peer = *peers[i];
    SCOPED_TRACE(peer.Name());
    EXPECT_EQ(Listing(peer), (Lines{"0. Ana", "1. Citra", "2. Dewi"}));
    EXPECT_EQ(Controller(peer).allNamePlayerInRoom, (Lines{"Ana", "Citra", "Dewi"}));
    // Ana stays 0, while Citra goes from 2 to 1 and Dewi from 3 to 2.
    EXPECT_EQ(Controller(peer).myNumberInRoom, i == 0 ? 0 : static_cast<int>(i) - 1);
    EXPECT_FALSE(IsShown(peer, "LockPanel"));
  }
  // Three players remain: the room master counts the two others, a role player counts all three.
  EXPECT_EQ(Controller(*peers[0]).playersInRoom, 2);
  EXPECT_EQ(Controller(*peers[2]).playersInRoom, 3);
}

TEST_F(RoomControllerRoomTest, APeerThatLeftAWaitingRoomCountsItsNextRoomAfresh) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
  Peer& budi = *peers[1];
  Press(budi, "LeaveRoomButton");
  harness.Settle();
  // The count has to be cleared on leaving, or the players of room R would be added to those of
  // the next room.
  EXPECT_EQ(Controller(budi).playersInRoom, 0);

  // Budi now masters a room with one role player: his count is that one player.
  CreateRoom(budi, "Budi", "S");
  ASSERT_TRUE(Controller(budi).isRoomMaster);
  Peer& eko = AddPlayer("Eko");
  JoinRoom(eko, "Eko", "S");
  EXPECT_EQ(Controller(budi).playersInRoom, 1);
  Press(budi, "StartButton");
  harness.Settle();
  // Budi was a role player in R and is room master in S, so his start count must follow the new
  // part: 1 on his peer, 2 on Eko's.
  EXPECT_EQ(Controller(budi).playersInRoomUsedForStart, 1);
  EXPECT_EQ(Controller(eko).playersInRoomUsedForStart, 2);
}

TEST_F(RoomControllerRoomTest, EveryPeerEntersTheGameWithTheRoomMastersOrdersWhateverItHeldBefore) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra", "Dewi"});
  Peer& ana = *peers[0];
  // Receivers start from different orders of the same values.
  Controller(*peers[1]).roles = {6, 5, 4, 3, 2, 1, 0};
  std::reverse(Controller(*peers[2]).sortedInfectedCity.begin(),
               Controller(*peers[2]).sortedInfectedCity.end());
  // Set after the receivers were given other orders, so equal orders at the end prove that the
  // room master's were taken over.
  Controller(ana).roles = {3, 0, 6, 1, 5, 2, 4};
  // Copied before the press, so the later comparison also shows that starting does not shuffle the
  // room master's own order again.
  const std::vector<int> masterInfection = Controller(ana).sortedInfectedCity;
  std::vector<int> counting(48);
  for (int i = 0; i < 48; ++i) counting[static_cast<size_t>(i)] = i;
  // Compares with the plain order 0 to 47. If the room master held just that order, agreement
  // later would say little about a shuffled one being passed on.
  ASSERT_NE(masterInfection, counting) << "the room master's infection order was not shuffled";

  Press(ana, "StartButton");
  harness.Settle();
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    EXPECT_TRUE(InGameScene(*peer));
    EXPECT_EQ(Controller(*peer).roles, (std::vector<int>{3, 0, 6, 1, 5, 2, 4}));
    EXPECT_EQ(Controller(*peer).sortedInfectedCity, masterInfection);
    EXPECT_TRUE(Controller(*peer).isGameLoaded);
  }
  EXPECT_EQ(ana.Room().PlayerTtlMs(), rooms::RoomController::kPlayerTtlInPlayMs);
  EXPECT_EQ(ana.Room().EmptyTtlMs(), rooms::RoomController::kEmptyRoomTtlInPlayMs);
  // A started room stays open and visible, which players who come late rely on.
  EXPECT_TRUE(ana.Room().IsRoomOpen());
  EXPECT_TRUE(ana.Room().IsRoomVisible());
}

// What a peer's front end paints at the end of each frame: the scene and the loading screen's
// line ("" while the loading screen is not shown), a run of equal frames as one.
class PaintedFrames {
 public:
  struct Frame {
    int scene = 0;
    std::string loading;
    bool operator==(const Frame&) const = default;
  };

  // The hook captures this recorder and the peer by reference, so the recorder must stay at one
  // address and the peer must outlive it. That is why a list of recorders holds them through
  // unique_ptr.
  explicit PaintedFrames(Peer& peer) : app_(peer.App()) {
    app_.SetDrawHook([this, &peer] {
      // Tests for the screen first, since TextOf would return "<hidden>" instead of the empty
      // string used here.
      const std::string loading = IsShown(peer, "LoadingScreen") ? TextOf(peer, "LoadingProgressText") : "";
      const Frame frame{peer.App().GetSceneManager().CurrentIndex(), loading};
      // Stores a frame only when it differs from the last one, so expectations do not depend on
      // how many frames settling takes. A state that comes back after another is recorded again.
      if (frames_.empty() || !(frames_.back() == frame)) frames_.push_back(frame);
    });
  }
  // Takes the hook off again, because it points into this object and would otherwise be called
  // after its end.
  ~PaintedFrames() { app_.SetDrawHook(nullptr); }
  const std::vector<Frame>& Frames() const { return frames_; }

 private:
  platform::App& app_;
  std::vector<Frame> frames_;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PaintedFrames; failed comparisons then print scene and text.
void PrintTo(const PaintedFrames::Frame& frame, std::ostream* out) {
  *out << "{scene " << frame.scene << ", \"" << frame.loading << "\"}";
}

TEST_F(RoomControllerRoomTest, EveryPeerPaintsTheLoadingScreenBeforeTheGameScene) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
  std::vector<std::unique_ptr<PaintedFrames>> painted;
  for (Peer* peer : peers) painted.push_back(std::make_unique<PaintedFrames>(*peer));
  Press(*peers[0], "StartButton");
  // The press itself loads nothing: the room master is still in the waiting room.
  EXPECT_FALSE(InGameScene(*peers[0]));
  // The text starts at 0%, but no frame has been drawn since the press, so this value does not
  // appear among the painted frames below.
  EXPECT_EQ(TextOf(*peers[0], "LoadingProgressText"), "Memuat\u2026 0%");
  harness.Settle();

  // A native peer has every picture at hand: its loading screen is complete at once.
  const std::vector<PaintedFrames::Frame> expected{{0, "Memuat\u2026 100%"}, {1, ""}};
  // The list begins with the loading screen, as no frame is drawn between attaching the recorders
  // and the press. An entry {1, ""} ahead of the 100% one would mean the scene changed
  // unannounced.
  for (size_t i = 0; i < peers.size(); ++i) {
    EXPECT_EQ(painted[i]->Frames(), expected) << peers[i]->Name();
    EXPECT_EQ(OwnPawns(*peers[i]).size(), 1u) << peers[i]->Name();
  }
}

TEST_F(RoomControllerRoomTest, APeerStillFetchingTheGameSceneShowsHowFarItHasGotAndEntersWhenDone) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
  Peer& budi = *peers[1];
  double fetched = 0;
  // Gives Budi's app a progress source that reads the local variable, so the test moves the
  // download on by assigning to it. The other peers keep the normal behaviour.
  budi.App().GetServices().Emplace<net::ScenePreparation>(
      net::ScenePreparation{[&fetched](int32_t) { return fetched; }});
  PaintedFrames painted(budi);

  Press(*peers[0], "StartButton");
  harness.Settle();
  // 0.426 is shown as 42%: the fraction of a percent is cut off, not rounded to 43.
  fetched = 0.426;
  harness.Settle();
  EXPECT_TRUE(InGameScene(*peers[0]));
  EXPECT_TRUE(InGameScene(*peers[2]));
  EXPECT_FALSE(InGameScene(budi));
  // The others are already in the game, yet nothing of theirs may appear on Budi's peer while he
  // is still in the menu scene.
  EXPECT_EQ(Pawns(budi).size(), 0u);

  fetched = 1;
  harness.Settle();
  EXPECT_EQ(painted.Frames(), (std::vector<PaintedFrames::Frame>{{0, "Memuat\u2026 0%"},
                                                                 {0, "Memuat\u2026 42%"},
                                                                 {0, "Memuat\u2026 100%"},
                                                                 {1, ""}}));
  // Budi went on from where the room's stream had got while he waited.
  EXPECT_EQ(Controller(budi).roles, Controller(*peers[0]).roles);
  EXPECT_EQ(OwnPawns(budi).size(), 1u);
  EXPECT_EQ(Pawns(budi).size(), 3u);
  // No "Dropped" entry may appear in the log of a peer that was kept waiting while the game went
  // on.
  EXPECT_EQ(LogLinesWith(budi, "Dropped"), Lines{});
}

TEST_F(RoomControllerRoomTest, TheStartCountIsTheRolePlayersOnTheRoomMastersPeerAndOneMoreElsewhere) {
  auto peers = StartedGame();
  // With four in the room, Ana counts Budi, Citra and Dewi, which makes 3; each of those counts 4.
  EXPECT_EQ(Controller(*peers[0]).playersInRoomUsedForStart, 3);
  for (size_t i = 1; i < peers.size(); ++i) EXPECT_EQ(Controller(*peers[i]).playersInRoomUsedForStart, 4);
}

TEST_F(RoomControllerRoomTest, EachPlayerCreatesThePawnOfItsRoleOnceTheSceneHasLoaded) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra", "Dewi"});
  // Must be set before the press, which sends the orders out. Budi, Citra and Dewi take the first
  // three entries, 3, 0 and 6; the remaining four go unused with three role players.
  Controller(*peers[0]).roles = {3, 0, 6, 1, 5, 2, 4};
  Press(*peers[0], "StartButton");
  harness.Settle();

  // Role player k gets the template of roles[k]; role 0 is the Nurse.
  const std::vector<PawnSeen> own{
      {"Master", 0, "Ana", 0, true},
      {"RoyalAcademyScientist", 0, "Budi", 3, true},
      {"Nurse", 1, "Citra", 0, true},
      {"Sailor", 2, "Dewi", 6, true},
  };
  for (size_t i = 0; i < peers.size(); ++i) {
    Peer& peer = *peers[i];
    SCOPED_TRACE(peer.Name());
    EXPECT_EQ(OwnPawns(peer), std::vector<PawnSeen>{own[i]});
    EXPECT_EQ(Pawns(peer).size(), 4u);
    EXPECT_TRUE(Controller(peer).isAlreadyInGameBefore);
    auto* seat = rooms::ReconnectAndRejoin::reconnectAndRejoin(peer.App());
    ASSERT_NE(seat, nullptr);
    // Ana and Budi both hold number 0, since role players are numbered from 0 apart from the room
    // master. What tells their seats apart is the role name, which stays empty for the room
    // master.
    EXPECT_EQ(seat->numberInRoomTemp, i == 0 ? 0 : own[i].numberInRoom);
    EXPECT_EQ(seat->playerRoleNameTemp, i == 0 ? "" : own[i].name);
  }
  // Pawns are created where every peer puts them; only the local one then walks to its spot.
  for (auto* peer : peers) {
    for (auto* record : peer->App().GetScene().FindObjectsOfType<players::PlayerAttributes>()) {
      if (record->pv && record->pv->IsMine()) continue;
      EXPECT_EQ(record->Object().Position(), rooms::RoomController::kPawnStart);
    }
  }
}

TEST_F(RoomControllerRoomTest, WithDelayStartPawnsWaitUntilEveryPeerHasReportedTheGameScene) {
  config.delayStart = true;
  auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
  Peer& citra = *peers[2];
  // Citra still receives the start and loads the scene; only her report of it is held back.
  harness.HoldOutbound(citra);
  Press(*peers[0], "StartButton");
  harness.Settle();
  for (Peer* peer : peers) {
    EXPECT_TRUE(InGameScene(*peer)) << peer->Name();
    EXPECT_EQ(Pawns(*peer).size(), 0u) << peer->Name();
  }
  // Ana's own report and Budi's. The third is missing, so the count is short of the room's size
  // and no pawns are made.
  EXPECT_EQ(Controller(*peers[0]).playersInGame, 2);

  harness.ReleaseOutbound(citra);
  harness.Settle();
  EXPECT_EQ(Controller(*peers[0]).playersInGame, 3);
  for (Peer* peer : peers) {
    EXPECT_EQ(Pawns(*peer).size(), 3u) << peer->Name();
    EXPECT_EQ(OwnPawns(*peer).size(), 1u) << peer->Name();
  }
}

TEST_F(RoomControllerRoomTest,
       AFullRoomSwitchesEveryPeerToTheShortCountFromSixSecondsAndOnlyTheRoomMasterStarts) {
  config.delayStart = true;
  config.maxPlayers = 3;
  config.startingTime = 10.0f;
  Peer& ana = AddPlayer("Ana");
  CreateRoom(ana, "Ana", "R");
  Peer& budi = AddPlayer("Budi");
  JoinRoom(budi, "Budi", "R");
  for (Peer* peer : {&ana, &budi}) {
    // Two players are enough to begin the long count, but the room of three is not full yet.
    EXPECT_TRUE(Controller(*peer).readyToCount) << peer->Name();
    EXPECT_FALSE(Controller(*peer).readyToStart) << peer->Name();
  }
  // Four steps of 0.5 s take 10 down to 8. Half seconds are exact in binary floating point, so the
  // times can be compared for equality.
  harness.AdvanceTime(std::chrono::seconds(2), std::chrono::milliseconds(500));
  EXPECT_EQ(Controller(ana).timeToStart, 8.0f);
  EXPECT_EQ(Controller(budi).timeToStart, 8.0f);
  const std::vector<int> masterRoles = Controller(ana).roles;

  Peer& citra = AddPlayer("Citra");
  JoinRoom(citra, "Citra", "R");
  for (Peer* peer : {&ana, &budi, &citra}) {
    SCOPED_TRACE(peer->Name());
    EXPECT_TRUE(Controller(*peer).readyToStart);
    // The third player fills the room and the time jumps from 8 to 6, also on Citra's peer, which
    // saw nothing of the long count.
    EXPECT_EQ(Controller(*peer).timeToStart, 6.0f);
    EXPECT_EQ(LogLinesWith(*peer, "person(s) in this room.").back(), "(3/3) person(s) in this room.");
  }

  // Eleven steps leave 6 - 5.5 = 0.5 s, so nobody may have started yet; the single step after it
  // brings the count to 0.
  harness.AdvanceTime(std::chrono::milliseconds(5500), std::chrono::milliseconds(500));
  EXPECT_EQ(Controller(ana).timeToStart, 0.5f);
  EXPECT_EQ(LogLinesWith(ana, "Counting down").back(), "Counting down, 0.5");
  for (Peer* peer : {&ana, &budi, &citra}) EXPECT_FALSE(InGameScene(*peer)) << peer->Name();

  harness.AdvanceTime(std::chrono::milliseconds(500), std::chrono::milliseconds(500));
  for (Peer* peer : {&ana, &budi, &citra}) {
    SCOPED_TRACE(peer->Name());
    EXPECT_TRUE(InGameScene(*peer));
    // One start, from the room master: a second one from a role player would reorder the roles.
    EXPECT_EQ(Controller(*peer).roles, masterRoles);
    EXPECT_EQ(OwnPawns(*peer).size(), 1u);
  }
}

TEST_F(RoomControllerRoomTest, TheRoomMasterAloneKeepsTheCountdownAtItsStart) {
  config.delayStart = true;
  config.startingTime = 10.0f;
  Peer& ana = AddPlayer("Ana");
  CreateRoom(ana, "Ana", "R");
  // Three times the starting time passes, so a countdown that ran with one player would have
  // started the game long before the end.
  harness.AdvanceTime(std::chrono::seconds(30), std::chrono::seconds(1));
  EXPECT_FALSE(InGameScene(ana));
  EXPECT_FALSE(Controller(ana).readyToCount);
  EXPECT_EQ(Controller(ana).timeToStart, 10.0f);
}

TEST_F(RoomControllerRoomTest, ACountdownLeftRunningInAWaitingRoomDoesNotStartAnythingAfterLeaving) {
  config.delayStart = true;
  config.startingTime = 10.0f;
  auto peers = WaitingRoom({"Ana", "Budi"});
  // Leaves 8 of the 10 seconds on the count. The 20 s after leaving would use them up if the count
  // were still running.
  harness.AdvanceTime(std::chrono::seconds(2), std::chrono::seconds(1));
  Press(*peers[0], "LeaveRoomButton");
  harness.Settle();
  harness.AdvanceTime(std::chrono::seconds(20), std::chrono::seconds(1));
  EXPECT_FALSE(Controller(*peers[0]).isGameLoaded);
  EXPECT_FALSE(Controller(*peers[0]).readyToCount);
  // Back at the full starting time, not at the 8 s that were left.
  EXPECT_EQ(Controller(*peers[0]).timeToStart, 10.0f);
  EXPECT_FALSE(InGameScene(*peers[0]));
}

TEST_F(RoomControllerRoomTest, ADropDuringPlayLocksTheOthersUntilOneClosesThePanelForAllOrThePlayerReturns) {
  auto peers = StartedGame();
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  // The setup has not been ended through its button here, so the clocks are set running by hand to
  // make the stop visible.
  for (Peer* peer : peers) flow::GameManager::instance(peer->App())->startClock = true;
  // Set on Ana's peer alone, which lets the checks below tell a peer whose clock may restart from
  // those where it must stay still.
  flow::GameManager::instance(ana.App())->isAlreadyEndSetup = true;

  harness.Drop(budi);
  const std::string message =
      "Player Budi is disconnected from the game. Please wait until they come back. This panel will "
      "automatically "
      "disappear once the player returns.You may close this notification if you\xE2\x80\x99"
      "d like to proceed "
      "without them.";
  for (size_t i : {0u, 2u, 3u}) {
    Peer& peer = *peers[i];
    SCOPED_TRACE(peer.Name());
    EXPECT_TRUE(IsShown(peer, "LockPanel"));
    EXPECT_EQ(TextOf(peer, "LockPanelText"), message);
    EXPECT_FALSE(flow::GameManager::instance(peer.App())->startClock);
    // Unlike leaving the waiting room, a drop during play moves nobody up: Budi's name and number
    // stay in place for his return.
    EXPECT_EQ(Controller(peer).myNumberInRoom, static_cast<int>(i));
    EXPECT_EQ(Controller(peer).allNamePlayerInRoom, (Lines{"Ana", "Budi", "Citra", "Dewi"}));
    EXPECT_EQ(LogLinesWith(peer, "has left the game."), Lines{"Budi has left the game."});
  }

  // Citra goes on without Budi: the panel closes at the whole table, and the clock runs again
  // where the setup has ended.
  Press(*peers[2], "LockPanelCloseButton");
  harness.Settle();
  for (size_t i : {0u, 2u, 3u}) EXPECT_FALSE(IsShown(*peers[i], "LockPanel")) << peers[i]->Name();
  EXPECT_TRUE(flow::GameManager::instance(ana.App())->startClock);
  EXPECT_FALSE(flow::GameManager::instance(peers[3]->App())->startClock);
  // Stopped again by hand, so that finding it running after Budi's return proves a second restart
  // and not the one from closing the panel.
  flow::GameManager::instance(ana.App())->startClock = false;

  // The reconnect watcher brings the player back by itself.
  harness.AdvanceTime(std::chrono::seconds(8), std::chrono::milliseconds(500));
  ASSERT_TRUE(budi.Room().InRoom());
  for (Peer* peer : peers) EXPECT_FALSE(IsShown(*peer, "LockPanel")) << peer->Name();
  // The clock restarts only where the setup has ended.
  EXPECT_TRUE(flow::GameManager::instance(ana.App())->startClock);
  EXPECT_FALSE(flow::GameManager::instance(peers[2]->App())->startClock);
  // The return lists the players again: the names come once more at the end.
  EXPECT_EQ(Controller(ana).allNamePlayerInRoom,
            (Lines{"Ana", "Budi", "Citra", "Dewi", "Ana", "Budi", "Citra", "Dewi"}));
  // The names are now listed twice, yet Dewi's number stays 3 and does not grow with the list.
  EXPECT_EQ(Controller(*peers[3]).myNumberInRoom, 3);
}

TEST_F(RoomControllerRoomTest, ANewcomerAfterTheStartFollowsTheRetainedStartAndGetsItsOwnPawn) {
  config.delayStart = true;
  auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
  // Dewi will be the third role player, number 2, so her role is the entry at index 2: 5, the
  // RailwayMan.
  Controller(*peers[0]).roles = {2, 4, 5, 0, 1, 3, 6};
  Press(*peers[0], "StartButton");
  harness.Settle();

  Peer& dewi = AddPlayer("Dewi");
  JoinRoom(dewi, "Dewi", "R");
  // Joining alone brings her here; nobody presses the start button a second time.
  EXPECT_TRUE(InGameScene(dewi));
  EXPECT_EQ(Controller(dewi).roles, (std::vector<int>{2, 4, 5, 0, 1, 3, 6}));
  EXPECT_EQ(Controller(dewi).sortedInfectedCity, Controller(*peers[0]).sortedInfectedCity);
  EXPECT_EQ(OwnPawns(dewi), (std::vector<PawnSeen>{{"RailwayMan", 2, "Dewi", 5, true}}));
  // Dewi's report of the loaded scene brings the room master's count to the room's size once
  // more: the pawns are still created only once.
  for (Peer* peer : {peers[0], peers[1], peers[2], &dewi}) {
    EXPECT_EQ(Pawns(*peer).size(), 4u) << peer->Name();
    EXPECT_EQ(OwnPawns(*peer).size(), 1u) << peer->Name();
  }
  EXPECT_EQ(LogLinesWith(dewi, "Dropped"), Lines{});
}

TEST_F(RoomControllerRoomTest, ARoomMasterBackInItsRoomDuringPlayKeepsTheOrdersEveryoneHas) {
  auto peers = WaitingRoom({"Ana", "Budi"});
  Peer& ana = *peers[0];
  Press(ana, "StartButton");
  harness.Settle();
  // Kept from before the drops as the reference, since Ana's controller goes through losing and
  // regaining the room.
  const std::vector<int> roles = Controller(ana).roles;
  const std::vector<int> infection = Controller(ana).sortedInfectedCity;

  // Both drop; Ana comes back first and is the room master again.
  harness.Drop(*peers[1]);
  harness.Drop(ana);
  // The reconnect watcher brings the player back by itself.
  harness.AdvanceTime(std::chrono::seconds(8), std::chrono::milliseconds(500));
  ASSERT_TRUE(ana.Room().InRoom());
  ASSERT_TRUE(ana.Room().IsMasterClient());
  // A new shuffle on entering as room master would part Ana's order from the one the game was
  // started with.
  EXPECT_EQ(Controller(ana).roles, roles);
  EXPECT_EQ(Controller(ana).sortedInfectedCity, infection);
}

// A peer shows other peers' nicknames and room names as one short line of plain text, whatever a
// modified client sends.
TEST_F(RoomControllerRoomTest, NicknamesAndRoomNamesFromOtherPeersAreShownAsOneLineOfPlainText) {
  // Holds a line break, which must become a blank, and an invisible direction mark at the end,
  // which must vanish.
  const std::string roomName = "R\nSecond line\xE2\x80\x8F";
  Peer& ana = harness.AddPeer("Ana");
  // Set on the room connection directly, so the text does not pass through the menu's name field
  // first. It opens with a direction override and has a line break followed by something that
  // looks like a listing row.
  ana.Room().SetNickname(
      "\xE2\x80\xAE"
      "Ana\n0. Fake<b>x</b>");
  ASSERT_TRUE(harness.CreateRoom(ana, roomName));
  Peer& budi = harness.AddPeer("Budi");
  budi.Room().SetNickname("Budi");
  ASSERT_TRUE(harness.Join(budi, roomName));

  EXPECT_EQ(TextOf(budi, "RoomNameText"), "Room Name: R Second line");
  // The break turns into a blank, so "0. Fake" stays inside Ana's row instead of posing as a row
  // of its own. The markup is kept as literal characters.
  EXPECT_EQ(Listing(budi), (Lines{"0. Ana 0. Fake<b>x</b>", "1. Budi"}));
  EXPECT_EQ(Controller(budi).allNamePlayerInRoom, (Lines{"Ana 0. Fake<b>x</b>", "Budi"}));
}

}  // namespace
}  // namespace wabah::roomtest
