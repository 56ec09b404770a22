// The turn flow and the clock across a room master and three role players: the end of setup, the
// clock and its pause on every peer, the turn order and the turn view as the players press next,
// and chosen turns, bad ones included.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "audio/sound_catalog.h"
#include "flow/game_table_room_fixture.h"
#include "platform/text.h"
#include "players/player_attributes.h"

namespace wabah::tabletest {
namespace {

using std::chrono::milliseconds;
using GameManagerRoomTest = GameTableRoomTest;

const audio::SoundCatalog kClips;

// The role player whose turn it is on `peers`' room master's peer.
Peer& PlayerOfTurn(const std::vector<Peer*>& peers) {
  // The room master sits at peers[0] and has no turn, so the peer's position is the turn index
  // plus one: turn index 2 is peers[3].
  return *peers[static_cast<size_t>(flow::GameManager::instance(peers[0]->App())->currentPlayerTurn) + 1];
}

// With delayStart on the pawns are created only once every peer has loaded the table, after the
// game manager has started.
class GameManagerGreetingRoomTest : public GameTableRoomTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GameManagerGreetingRoomTest, EveryPeerGreetsItsPlayerWhenThePawnComesWithTheSceneOrAfterIt) {
  // Has to be set before StartedTable() brings the table up, since it decides when the pawns are
  // created.
  config.delayStart = GetParam();
  auto peers = StartedTable();
  EXPECT_EQ(Manager(*peers[0]).welcomeText->GetText(),
            "Kamu adalah Pangarsa, Tekan tombol 'Play' untuk memulai permainan");
  for (int k = 0; k < 3; ++k) {
    Peer& peer = *peers[static_cast<size_t>(k) + 1];
    SCOPED_TRACE(peer.Name());
    EXPECT_EQ(Manager(peer).welcomeText->GetText(),
              "Halo kamu adalah " + RoleName(kRoleOrder[k]) +
                  ", Mohon tunggu sebentar hingga Pangarsa mengizinkan kamu untuk masuk.");
    EXPECT_EQ(Manager(peer).roleStart->Picture(), Card(kRoleOrder[k]));
    // The game opens on turn index 0, so only the first role player gets the next button and an
    // unblocked table.
    EXPECT_EQ(Manager(peer).buttonNext->IsActive(), k == 0);
    EXPECT_EQ(Manager(peer).disablerMove->IsActive(), k != 0);
  }
}

INSTANTIATE_TEST_SUITE_P(DelayStart, GameManagerGreetingRoomTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_F(GameManagerRoomTest, PressingNextPassesTheTurnOneTwoZeroOneOnEveryPeerWithItsViewAndMusic) {
  auto peers = StartedTable();
  std::vector<std::vector<int>> turns(peers.size());
  for (int i = 0; i < 4; ++i) {
    // Looked up again on each pass, because the press before has moved the turn and the button is
    // shown only to the role player who holds it.
    Peer& current = PlayerOfTurn(peers);
    roomtest::Press(current, "ButtonNext");
    harness.Settle();
    for (size_t p = 0; p < peers.size(); ++p) {
      Peer& peer = *peers[p];
      const flow::GameManager& gm = Manager(peer);
      turns[p].push_back(gm.currentPlayerTurn);
      // The room master holds no turn: its table is never blocked and its music never changes, so
      // the checks for role players below are skipped.
      if (p == 0) {
        EXPECT_EQ(peer.App().GetMusicPlayer().Clip(), kClips.mainMusic);
        EXPECT_FALSE(gm.disablerMove->IsActive());
        continue;
      }
      // Peer p holds turn index p - 1, so after the first press, which gives turn 1, this is true
      // for peers[2] alone.
      const bool mine = gm.currentPlayerTurn == static_cast<int>(p) - 1;
      EXPECT_EQ(gm.buttonNext->IsActive(), mine) << peer.Name() << " after press " << i;
      EXPECT_EQ(gm.disablerMove->IsActive(), !mine) << peer.Name() << " after press " << i;
      EXPECT_EQ(peer.App().GetMusicPlayer().Clip(), mine ? kClips.moveWait : kClips.mainMusic) << peer.Name();
    }
  }
  for (size_t p = 0; p < peers.size(); ++p) {
    // With three role players the index wraps after 2, so four presses from turn 0 give 1, 2, 0, 1
    // on every peer.
    EXPECT_EQ(turns[p], (std::vector<int>{1, 2, 0, 1})) << peers[p]->Name();
  }
}

TEST_F(GameManagerRoomTest, TheClockStartsWithTheSetupsEndAndEveryPeerFreezesOnAPauseFromAnyOfThem) {
  auto peers = StartedTable();
  roomtest::Press(*peers[0], "PlayStartButton");
  harness.Settle();
  // 3725.4 seconds are 1 hour, 2 minutes and 5.4 seconds, and the clock drops the fraction.
  harness.AdvanceTime(milliseconds(3725400), milliseconds(3725400));
  for (Peer* peer : peers) {
    EXPECT_TRUE(Manager(*peer).isAlreadyEndSetup) << peer->Name();
    EXPECT_EQ(Manager(*peer).timeText->GetText(), "01:02:05") << peer->Name();
  }

  roomtest::Press(*peers[2], "PauseButton");
  harness.Settle();
  // Ten minutes pass during the pause. If they counted, the clock would read 01:12:05.
  harness.AdvanceTime(milliseconds(600000), milliseconds(600000));
  for (Peer* peer : peers) {
    EXPECT_EQ(Manager(*peer).timeText->GetText(), "01:02:05") << peer->Name();
    EXPECT_TRUE(roomtest::IsShown(*peer, "PauseScreen")) << peer->Name();
  }

  // A different player resumes than the one who paused, so the pause belongs to the room and not
  // to whoever pressed the button.
  roomtest::Press(*peers[3], "PlayButton");
  harness.Settle();
  harness.AdvanceTime(milliseconds(55000), milliseconds(55000));
  for (Peer* peer : peers) {
    // 3725.4 + 55 = 3780.4 seconds, which reads 01:03:00 with the paused time left out.
    EXPECT_EQ(Manager(*peer).timeText->GetText(), "01:03:00") << peer->Name();
    EXPECT_FALSE(roomtest::IsShown(*peer, "PauseScreen")) << peer->Name();
  }
}

TEST_F(GameManagerRoomTest, AChosenTurnReachesEveryPeerAndABadIndexIsIgnoredWithOneLineOnEach) {
  auto peers = StartedTable();
  // The panel for choosing a turn has to be open before its ChooseButton2 can be pressed.
  TableOf(*peers[0]).roster._OnOpenChoosePlayerTurn();
  roomtest::Press(*peers[0], "ChooseButton2");
  harness.Settle();
  for (Peer* peer : peers) EXPECT_EQ(Manager(*peer).currentPlayerTurn, 2) << peer->Name();
  EXPECT_TRUE(Manager(*peers[3]).buttonNext->IsActive());

  // The valid indices are 0 to 2, so -1 and 3 are the nearest bad values on either side.
  for (int bad : {-1, 3, 5, INT_MAX}) {
    SCOPED_TRACE(bad);
    for (Peer* peer : peers) peer->ClearLog();
    // Sent from a role player's peer, and still each peer is expected to refuse it and log the
    // refusal for itself.
    Manager(*peers[1]).On_ChooseTurn(bad);
    harness.Settle();
    const std::string line =
        "RPC_ChooseTurn: turn index " + std::to_string(bad) + " is not one of the role players 0 to 2; ignored";
    for (Peer* peer : peers) {
      // Comparing the whole list allows exactly one line, which is why the logs are cleared on
      // each pass.
      EXPECT_EQ(roomtest::LogLinesWith(*peer, "RPC_ChooseTurn"), Lines{line}) << peer->Name();
      // The turn chosen before the loop must survive every bad index, together with its role card
      // and next button.
      EXPECT_EQ(Manager(*peer).currentPlayerTurn, 2) << peer->Name();
      EXPECT_EQ(Manager(*peer).cardChangeRole->Picture(), Card(kRoleOrder[2])) << peer->Name();
    }
    EXPECT_TRUE(Manager(*peers[3]).buttonNext->IsActive());
  }
}

}  // namespace
}  // namespace wabah::tabletest
