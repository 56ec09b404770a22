// The pawn records across a room master and three role players: the local record wires itself
// into its own peer's panels, stands on its spot of the starting city and shows its own hand;
// every other peer's pawn stays inert there.

#include <gtest/gtest.h>

#include <algorithm>

#include "flow/game_table_room_fixture.h"
#include "players/player_attributes.h"
#include "rooms/room_controller.h"

namespace wabah::tabletest {
namespace {

using PlayerAttributesRoomTest = GameTableRoomTest;

// Builds the expected visibility list with a single true entry: OnlyEntry(1, 3) is false, true,
// false. The index must lie in 0 to count - 1, since it is used unchecked.
std::vector<bool> OnlyEntry(int index, size_t count) {
  std::vector<bool> shown(count, false);
  shown[static_cast<size_t>(index)] = true;
  return shown;
}

// The room master's pawn has turn index 0; role player k has k.
TEST_F(PlayerAttributesRoomTest, TheLocalPawnStandsOnItsSpotOfTheStartingCityAndShowsItsOwnHand) {
  auto peers = StartedTable();
  struct Seen {
    int turn;
    int role;
  };
  // In the order of peers: the room master first, then the role players. The master and the first
  // role player share turn index 0, so the role is what tells their owner texts apart.
  const Seen seen[]{{0, 0}, {0, kRoleOrder[0]}, {1, kRoleOrder[1]}, {2, kRoleOrder[2]}};
  for (size_t i = 0; i < peers.size(); ++i) {
    Peer& peer = *peers[i];
    SCOPED_TRACE(peer.Name());
    Table table = TableOf(peer);
    players::PlayerAttributes* own = OwnRecord(peer);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->numberInRoom, seen[i].turn);
    EXPECT_EQ(own->lastTownId, kStartingCity);
    EXPECT_EQ(own->Object().Position(), SpotPosition(kStartingCity, seen[i].turn));
    EXPECT_EQ(own->deckActive, seen[i].turn);
    EXPECT_EQ(table.HandsShown(), OnlyEntry(seen[i].turn, kSeats));
    EXPECT_EQ(table.MarkersShown(), OnlyEntry(seen[i].turn, kSeats));
    EXPECT_EQ(table.panel.patt, own);
    EXPECT_EQ(table.manager.patt.Get(), own);
    EXPECT_EQ(table.panel.ownerText->GetText(), std::to_string(seen[i].turn) + " " + RoleName(seen[i].role));
    const std::string turn = std::to_string(seen[i].turn);
    // These four lines must appear next to each other and in this order, which is why the log is
    // searched for the whole sequence and not line by line.
    const Lines wiring{"Showed", "DeckActive " + turn, "Active", turn};
    const auto& log = peer.LogLines();
    EXPECT_NE(std::search(log.begin(), log.end(), wiring.begin(), wiring.end()), log.end());
    // One such line per pawn record on this peer, its own and the three others; the test that adds
    // a fifth pawn expects five.
    EXPECT_EQ(std::count(log.begin(), log.end(), "belom ke null"), 4);
  }
}

TEST_F(PlayerAttributesRoomTest, OnlyTheRolePlayerWhoseTurnItIsSeesTheNextButtonOnceItsPawnIsThere) {
  auto peers = StartedTable();
  // Starts at 1 to leave out the room master. Peer 1 holds turn index 0, the turn that play opens
  // with.
  for (size_t i = 1; i < peers.size(); ++i) {
    Table table = TableOf(*peers[i]);
    EXPECT_EQ(table.Shown(table.manager.buttonNext), i == 1) << peers[i]->Name();
  }
}

// Citra creates one more pawn while everyone is at the table.
TEST_F(PlayerAttributesRoomTest, APawnCreatedByAnotherPeerChangesNothingOnThisPeersPanels) {
  auto peers = StartedTable();
  Peer& budi = *peers[1];
  Table table = TableOf(budi);
  players::PlayerAttributes* own = OwnRecord(budi);
  // The panel state is copied before the new pawn arrives, so the checks below compare with what
  // Budi saw earlier and not with fixed values.
  const std::string owner = table.panel.ownerText->GetText();
  const auto hands = table.HandsShown();
  const auto markers = table.MarkersShown();
  const bool next = table.Shown(table.manager.buttonNext);
  const platform::Vector3 where = own->Object().Position();

  ASSERT_NE(peers[2]->Room().Instantiate("Prefabs/Sailor", -35, 21, 0), nullptr);
  // The new pawn reaches Budi's scene only once the peers have exchanged their messages.
  harness.Settle();

  // Inactive objects are included so that no pawn escapes the count. The newcomer is taken from
  // the end of the list, which relies on the search returning objects in creation order.
  auto pawns = budi.App().GetScene().FindObjectsOfType<players::PlayerAttributes>(platform::FindInactive::Include);
  ASSERT_EQ(pawns.size(), 5u);
  players::PlayerAttributes* newcomer = pawns.back();
  EXPECT_FALSE(newcomer->pv->IsMine());
  EXPECT_EQ(newcomer->Object().Position(), rooms::RoomController::kPawnStart);
  EXPECT_EQ(table.panel.patt, own);
  EXPECT_EQ(table.manager.patt.Get(), own);
  EXPECT_EQ(table.panel.ownerText->GetText(), owner);
  EXPECT_EQ(table.HandsShown(), hands);
  EXPECT_EQ(table.MarkersShown(), markers);
  EXPECT_EQ(table.Shown(table.manager.buttonNext), next);
  EXPECT_EQ(own->Object().Position(), where);
  EXPECT_EQ(std::count(budi.LogLines().begin(), budi.LogLines().end(), "belom ke null"), 5);
}

}  // namespace
}  // namespace wabah::tabletest
