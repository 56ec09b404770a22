/*
 * Seats peers in a waiting room and compares the texts each one shows, from row marks and seat
 * count to the start button's state and hint. Marks and StartTakesPresses read a peer's scene
 * objects, so the checks cover what the player is shown.
 */
#include "rooms/waiting_room_status.h"

#include <gtest/gtest.h>

#include "menu_room_fixture.h"
#include "platform/button.h"
#include "platform/text.h"

namespace wabah::roomtest {
namespace {

class WaitingRoomStatusTest : public MenuRoomTest {};

// The marks beside the listing's rows, top to bottom.
Lines Marks(Peer& peer) {
  // A row whose mark is blank adds an empty string, while a row without a mark child adds nothing
  // and leaves the list short.
  Lines marks;
  platform::SceneObject* panel = Shown(peer, "PlayerListingPanel");
  if (!panel) return marks;
  for (platform::SceneObject* row : panel->Children()) {
    if (!row->IsActiveInHierarchy()) continue;
    for (platform::SceneObject* child : row->Children()) {
      if (child->Name() == rooms::WaitingRoomStatus::kMarkName)
        marks.push_back(child->GetComponent<platform::Text>()->GetText());
    }
  }
  return marks;
}

// False for a button that is not shown as well as for one that refuses presses.
bool StartTakesPresses(Peer& peer) {
  platform::SceneObject* start = Shown(peer, "StartButton");
  return start && start->GetComponent<platform::Button>()->Interactable();
}

TEST_F(WaitingRoomStatusTest, EveryDeviceMarksTheFacilitatorAndItsOwnRowAndCountsTheSeatsTaken) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
  // One entry per device, in joining order: Budi's, the second, marks row 0 as the facilitator's
  // and row 1 as its own. Only Ana's device puts both marks on one row.
  const Lines expected[] = {{"Pangarsa · Kamu", "", ""}, {"Pangarsa", "Kamu", ""}, {"Pangarsa", "", "Kamu"}};
  for (size_t i = 0; i < peers.size(); ++i) {
    Peer& peer = *peers[i];
    SCOPED_TRACE(peer.Name());
    EXPECT_EQ(Listing(peer), (Lines{"0. Ana", "1. Budi", "2. Citra"}))
        << "the rows' own text stays as listed";
    EXPECT_EQ(Marks(peer), expected[i]);
    EXPECT_EQ(TextOf(peer, "RoomSeatsText"), "3/6 pemain");
    EXPECT_EQ(TextOf(peer, "InviteRoomName"), "R");
  }
}

TEST_F(WaitingRoomStatusTest, TheStartWaitsWithItsReasonWhileTheFacilitatorIsAlone) {
  auto peers = WaitingRoom({"Ana"});
  Peer& ana = *peers[0];
  EXPECT_FALSE(StartTakesPresses(ana));
  EXPECT_EQ(TextOf(ana, "StartHintText"), "Menunggu pemain lain bergabung…");
  EXPECT_EQ(TextOf(ana, "RoomSeatsText"), "1/6 pemain");

  Peer& budi = AddPlayer("Budi");
  JoinRoom(budi, "Budi", "R");
  EXPECT_TRUE(StartTakesPresses(ana));
  EXPECT_EQ(TextOf(ana, "StartHintText"), "");
  EXPECT_EQ(TextOf(budi, "StartHintText"), "") << "the reason is the facilitator's";

  Press(budi, "LeaveRoomButton");
  harness.Settle();
  EXPECT_FALSE(StartTakesPresses(ana)) << "alone again";
}

}  // namespace
}  // namespace wabah::roomtest
