// The roster across a room master and three role players: every peer builds the same roster from
// the room master's role order, and the label toggles act on the peer that presses them only.

#include <gtest/gtest.h>

#include "flow/game_table_room_fixture.h"

namespace wabah::tabletest {
namespace {

using PlayerAllRoomTest = GameTableRoomTest;

TEST_F(PlayerAllRoomTest, EveryPeerShowsThreeRolePlayersLabelledByRoleTheFirstIndicatorActive) {
  auto peers = StartedTable();
  const Lines labels{"P1 " + RoleName(kRoleOrder[0]), "P2 " + RoleName(kRoleOrder[1]), "P3 " + RoleName(kRoleOrder[2])};
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    Table table = TableOf(*peer);
    EXPECT_EQ(table.roster.howManyPlayer, 3);
    EXPECT_EQ(table.RosterLabels(3), labels);
    EXPECT_EQ(table.ChooseLabels(3), labels);
    EXPECT_EQ(table.IndicatorPictures(3),
              (Lines{ActiveIndicator(kRoleOrder[0]), Indicator(kRoleOrder[1]), Indicator(kRoleOrder[2])}));
    for (int k = 0; k < kSeats; ++k) {
      EXPECT_EQ(table.Shown(&table.roster.playerNumberUI[static_cast<size_t>(k)]->Object()), k < 3) << k;
    }
  }
}

TEST_F(PlayerAllRoomTest, TheNicknameToggleShowsEachRolePlayersNicknameOnThePressingPeerOnly) {
  auto peers = StartedTable();
  Peer& citra = *peers[2];
  roomtest::Press(citra, "RoleToNickToggle");
  EXPECT_EQ(TableOf(citra).RosterLabels(3), (Lines{"P1 Budi", "P2 Citra", "P3 Dewi"}));
  EXPECT_FALSE(roomtest::IsShown(citra, "RoleToNickToggle"));
  EXPECT_TRUE(roomtest::IsShown(citra, "NickToRoleToggle"));
  for (Peer* other : {peers[0], peers[1], peers[3]}) {
    EXPECT_EQ(TableOf(*other).RosterLabels(1), (Lines{"P1 " + RoleName(kRoleOrder[0])})) << other->Name();
  }
  roomtest::Press(citra, "NickToRoleToggle");
  EXPECT_EQ(TableOf(citra).RosterLabels(1), (Lines{"P1 " + RoleName(kRoleOrder[0])}));
}

}  // namespace
}  // namespace wabah::tabletest
