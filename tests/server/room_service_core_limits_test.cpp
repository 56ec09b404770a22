// What no client can take beyond its share: time-to-live values, rooms per connection and
// address, actor numbers, the memory kept for later joiners, a replay that goes out in pieces,
// and the time a connection has to say hello.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/core/kept_bytes.h"
#include "server/core/room_service_core.h"
#include "server/room_service_core_fixture.h"

namespace wabah::server::testing {
namespace {

using namespace std::chrono_literals;
using net::ActionTarget;
using net::ErrorCode;

// The actor number sits above the counter's bits, so the counter must stay below 1 <<
// kCreatedViewShift or it would change the actor.
constexpr net::ViewId CreatedView(net::ActorNumber actor, net::ViewId counter) {
  return (static_cast<net::ViewId>(actor) << net::kCreatedViewShift) | counter;
}

net::ActionArgs Text(size_t bytes) { return {std::string(bytes, 'x')}; }
// Seven texts of 1000 bytes: about the largest action the limits allow.
net::ActionArgs SevenKilobytes() { return net::ActionArgs(7, std::string(1000, 'x')); }

TEST_F(RoomServiceCoreTest, TimeToLiveValuesFarBeyondWhatTheGameNeedsAreRefusedWithTheirOwnCode) {
  struct Case {
    const char* what;
    int32_t playerTtlMs;
    int32_t emptyTtlMs;
    ErrorCode code;  // None: created
  };
  // Read from the default limits, the ones the fixture's first core runs with, so the boundary
  // cases follow when the defaults change.
  const int32_t maxPlayer = ServiceLimits{}.maxPlayerTtlMs;
  const int32_t maxEmpty = ServiceLimits{}.maxEmptyTtlMs;
  // Minus one is a valid player time but not a valid empty-room time. INT32_MAX milliseconds are
  // about 24.9 days. A value over a bound and a negative one get different codes.
  const std::vector<Case> cases = {
      {"what the game asks for", 180000, 20000, ErrorCode::None},
      {"the longest allowed", maxPlayer, maxEmpty, ErrorCode::None},
      {"a seat kept while the room lives", -1, 20000, ErrorCode::None},
      {"an empty room for 25 days", 180000, INT32_MAX, ErrorCode::TtlOutOfRange},
      {"a seat kept for 25 days", INT32_MAX, 20000, ErrorCode::TtlOutOfRange},
      {"just past the empty-room bound", 0, maxEmpty + 1, ErrorCode::TtlOutOfRange},
      {"a negative empty-room time", 0, -1, ErrorCode::InvalidArgument},
  };
  int room = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConnectionId id = Hello("Ana");
    // Each case has its own connection and room name, so no case can fail because of a room left
    // by another.
    Send(id, net::CreateRoom{"r" + std::to_string(++room), {.playerTtlMs = c.playerTtlMs, .emptyTtlMs = c.emptyTtlMs}});
    if (c.code == ErrorCode::None) {
      ASSERT_EQ(output.Of<net::Joined>(id).size(), 1u);
      EXPECT_EQ(output.Of<net::Joined>(id)[0].room.options.emptyTtlMs, c.emptyTtlMs);
    } else {
      ASSERT_TRUE(LastFailure(id));
      EXPECT_EQ(LastFailure(id)->code, c.code);
    }
  }
}

TEST_F(RoomServiceCoreTest, RoomsLeftBehindCountForTheirConnectionAndAddressUntilTheyAreGone) {
  ServiceLimits limits;
  limits.maxRoomsPerConnection = 3;
  limits.maxRoomsPerAddress = 5;
  Restart(limits);
  const net::RoomOptions parked{.emptyTtlMs = 60000};
  // Creates a room and leaves it at once, as the attack does; the code of the failure, if any.
  auto park = [&](ConnectionId id, const std::string& room) {
    // Cleared first, so that LastFailure can only find a failure of this attempt. After a refused
    // create there is no room to leave.
    output.Clear();
    Send(id, net::CreateRoom{room, parked});
    if (auto failed = LastFailure(id)) return failed->code;
    Send(id, net::LeaveRoom{});
    return ErrorCode::None;
  };
  const ConnectionId first = Hello("Ana", {}, "10.0.0.1");
  for (const char* room : {"a1", "a2", "a3"}) EXPECT_EQ(park(first, room), ErrorCode::None) << room;
  EXPECT_EQ(park(first, "a4"), ErrorCode::RoomQuotaReached) << "the connection's share";

  const ConnectionId second = Hello("Ana", {}, "10.0.0.1");
  // This connection holds only two of its own three, so the refusal below can only come from the
  // address: 3 + 2 = 5.
  for (const char* room : {"b1", "b2"}) EXPECT_EQ(park(second, room), ErrorCode::None) << room;
  EXPECT_EQ(park(second, "b3"), ErrorCode::RoomQuotaReached) << "the address's share";

  const ConnectionId elsewhere = Hello("Bo", {}, "10.0.0.2");
  EXPECT_EQ(park(elsewhere, "c1"), ErrorCode::None) << "another address has its own share";
  // 3 + 2 + 1: the refused creates left no room behind.
  EXPECT_EQ(core->Stats().rooms, 6u);

  Advance(60s);
  // 60 s is exactly the empty time of 60000 ms, and the rooms go in this tick; moving the clock
  // alone would not remove them.
  core->Tick(now);
  EXPECT_EQ(core->Stats().rooms, 0u);
  EXPECT_EQ(park(first, "a4"), ErrorCode::None) << "the rooms that went gave the share back";
  EXPECT_EQ(park(second, "b3"), ErrorCode::None);
}

TEST_F(RoomServiceCoreTest, AtTheActorLimitAJoinIsRefusedAndEveryActorGivenOutCanCreateObjects) {
  const ConnectionId ana = Create("north");
  ConnectionId last = 0;
  // Ana is actor 1. Every joiner but the last leaves again, so the room never holds more than two
  // players while the numbers run out: a number is not given out twice.
  for (net::ActorNumber actor = 2; actor <= net::kMaxActorNumber; ++actor) {
    // Lookups walk every recorded delivery, so clearing in each round keeps them from growing with
    // the number of joins.
    output.Clear();
    last = Hello("Bo");
    Send(last, net::JoinRoom{"north"});
    ASSERT_EQ(output.Of<net::Joined>(last).size(), 1u) << "actor " << actor;
    if (actor < net::kMaxActorNumber) Send(last, net::LeaveRoom{});
  }
  output.Clear();
  // The highest actor number has to fit above the counter's bits of a view id, or its objects
  // would seem to belong to another actor.
  Send(last, net::CreateObject{CreatedView(net::kMaxActorNumber, 1), "Prefabs/Pawn", 0, 0, 0});
  EXPECT_TRUE(RefusedCodes(last).empty());
  ASSERT_EQ(output.Of<net::ObjectCreated>(ana).size(), 1u);
  EXPECT_EQ(output.Of<net::ObjectCreated>(ana)[0].creator, net::kMaxActorNumber);

  const ConnectionId late = Hello("Cy");
  Send(late, net::JoinRoom{"north"});
  ASSERT_TRUE(LastFailure(late));
  EXPECT_EQ(LastFailure(late)->code, ErrorCode::ActorLimitReached);
  EXPECT_TRUE(output.Of<net::PlayerEntered>(ana).empty());
}

TEST_F(RoomServiceCoreTest, KeptItemsStayWithinTheRoomAndServerBudgetsAndGoBackWithTheirRoom) {
  ServiceLimits limits;
  limits.maxRetainedBytesPerRoom = 20000;
  limits.maxKeptBytes = 50000;
  // One budget object goes to both cores, so what either keeps counts against the same 50000
  // bytes.
  auto kept = std::make_shared<KeptBytes>(limits.maxKeptBytes);
  Restart(limits, kept);
  LocalRoomDirectory otherDirectory;
  RecordingOutput otherOutput;
  RoomServiceCore other(CoreSettings{.limits = limits, .region = "eu", .randomSeed = 1, .keptBytes = kept},
                        otherDirectory, otherOutput);

  // Fills a room's log with 1 KB actions until the first refusal, which it returns.
  auto fill = [&](ConnectionId sender) {
    // A hundred notes of 1000 bytes are five times the room's bound, so a refusal must come before
    // the loop ends; None would mean that no bound held.
    for (int i = 0; i < 100; ++i) {
      Act(sender, i % 2 ? ActionTarget::AllBuffered : ActionTarget::OthersBuffered, "RPC_Note", Text(1000));
      EXPECT_LE(kept->Held(), limits.maxKeptBytes);
      if (auto codes = RefusedCodes(sender); !codes.empty()) return codes.front();
    }
    return ErrorCode::None;
  };
  const ConnectionId north = Create("north");
  EXPECT_EQ(fill(north), ErrorCode::RetainedLogFull);
  EXPECT_LE(kept->Held(), limits.maxRetainedBytesPerRoom);
  const ConnectionId south = Create("south");
  EXPECT_EQ(fill(south), ErrorCode::RetainedLogFull);
  const ConnectionId east = Create("east");
  // North and south stay below 20000 bytes each. A third room that full would need about 60000, so
  // the server's 50000 stops it before its own bound does.
  EXPECT_EQ(fill(east), ErrorCode::ServerMemoryFull) << "three full rooms would pass the server's budget";

  // The budget is the server's: another shard's rooms and the table history draw from it too.
  other.Open(900, now);
  // The fixture's helpers talk only to `core`, so the second core is called directly.
  other.Receive(900, net::Hello{net::kProtocolVersion, KeyOf(900), "Dee"}, now);
  other.Receive(900, net::CreateRoom{"west", {}}, now);
  other.Receive(900, net::SendAction{1, "RPC_Note", ActionTarget::AllBuffered, SevenKilobytes()}, now);
  const ConnectionId bo = Join("north");
  // Drops the refusal that north got while filling its log; RefusedCodes would otherwise list it
  // before the new one.
  output.Clear();
  // East stopped when one more note of 1000 bytes no longer fitted, so seven thousand cannot fit
  // either.
  Act(north, ActionTarget::AllViaServerBuffered, "RPC_AddCube", SevenKilobytes());
  EXPECT_EQ(otherOutput.Of<net::Refused>(900).at(0).code, ErrorCode::ServerMemoryFull);
  EXPECT_EQ(RefusedCodes(north), std::vector{ErrorCode::ServerMemoryFull});
  EXPECT_TRUE(output.Of<net::ActionDelivered>(bo).empty()) << "a refused item reaches nobody";

  const CoreStats mine = core->Stats(), theirs = other.Stats();
  // Logs and table histories of both cores add up to exactly what the budget holds, so no byte is
  // counted twice or missed.
  EXPECT_EQ(mine.retainedLogBytes + mine.tableHistoryBytes + theirs.retainedLogBytes + theirs.tableHistoryBytes,
            kept->Held());
  for (ConnectionId id : {north, south, east, bo}) Send(id, net::LeaveRoom{});
  // Losing the connection has to free the room's bytes just as leaving does. No tick is needed for
  // either.
  other.Drop(900, now);
  EXPECT_EQ(kept->Held(), 0u) << "rooms that went gave back all they kept";
}

// A core whose output paces replays as the network front does.
class PacedReplayTest : public RoomServiceCoreTest {
 protected:
  // The base constructor has already built the core by now. The flag also outlasts Restart, since
  // Clear does not touch it.
  PacedReplayTest() { output.pacing = true; }

  // Hands `joiner` its replay piece by piece, as its socket would take them; the pieces it took.
  int TakeReplay(ConnectionId joiner) {
    // Starts at one for the piece that went out with the join itself, before any drain.
    int pieces = 1;
    while (!output.awaitingDrain.empty()) {
      EXPECT_EQ(output.awaitingDrain, std::vector{joiner});
      // Emptied before Drained, which asks again while pieces remain. Clearing afterwards would
      // wipe that request and end the loop early.
      output.awaitingDrain.clear();
      core->Drained(joiner, now);
      ++pieces;
    }
    return pieces;
  }
};

TEST_F(PacedReplayTest, AReplayGoesOutInPiecesInTheRoomsOrderWithLiveTrafficAfterTheCatchUpMark) {
  const ConnectionId ana = Create("north", {.playerTtlMs = 180000});
  // Buffered actions and table changes interleaved: the replay merges the log and the history.
  Lines expected{"Welcome eu", "Joined as 2 master 1"};
  for (int i = 1; i <= 300; ++i) {
    // Every third action is a table change, so 200 go to the log and 100 to the history. Neither
    // holds all the numbers, and only a merge by sequence gives #1 to #300 in order.
    const bool table = i % 3 == 0;
    Act(ana, table ? ActionTarget::AllViaServerBuffered : ActionTarget::AllBuffered,
        table ? "RPC_AddCube" : "RPC_Note", Text(1000));
    expected.push_back("#" + std::to_string(i) + (table ? " RPC_AddCube" : " RPC_Note") + " from 1 replayed");
  }
  output.Clear();
  const ConnectionId bo = Join("north");
  EXPECT_EQ(output.awaitingDrain, std::vector{bo});
  // Counts the Welcome and Joined lines too.
  const size_t firstPiece = output.Heard(bo).size();
  EXPECT_LT(firstPiece, 100u) << "the first piece is a part of the replay";

  // What the room sends meanwhile waits behind the replay.
  Act(ana, ActionTarget::All, "RPC_Live");
  Send(ana, net::SetNickname{"Ana2"});
  // The count has not moved: anything sent live now would reach Bo before older items of the
  // replay.
  EXPECT_EQ(output.Heard(bo).size(), firstPiece);

  EXPECT_GT(TakeReplay(bo), 4);
  // The live action takes the next number, #301. The nickname change has no number of its own but
  // keeps its place behind it.
  expected.insert(expected.end(), {"CaughtUp #300", "#301 RPC_Live from 1", "NicknameChanged 1 Ana2"});
  EXPECT_EQ(output.Heard(bo), expected);
  EXPECT_EQ(core->Stats().replaying, 0u);

  // A rejoin that resumes gets only what it missed, paced the same way.
  core->Drop(bo, now);
  Act(ana, ActionTarget::AllViaServerBuffered, "RPC_AddCube");
  const ConnectionId back = Hello("Bo", KeyOf(bo));
  // 301 is the last number Bo saw, so the replay starts at #302 and skips all it already has.
  Send(back, net::RejoinRoom{"north", 301});
  TakeReplay(back);
  EXPECT_EQ(output.Heard(back), (Lines{"Welcome eu", "Joined as 2 master 1 rejoined", "#302 RPC_AddCube from 1 replayed",
                                       "CaughtUp #302"}));
}

TEST_F(PacedReplayTest, AJoinerThatStopsTakingItsReplayWhileTheRoomPlaysOnIsDroppedAndKeepsItsSeat) {
  ServiceLimits limits;
  limits.sendQueueBytes = 40000;
  Restart(limits);
  const ConnectionId ana = Create("north", {.playerTtlMs = 180000});
  // 100 KB of log against a send queue of 40000 bytes: the join itself must not count as an
  // overfull queue.
  for (int i = 0; i < 100; ++i) Act(ana, ActionTarget::AllBuffered, "RPC_Note", Text(1000));
  const ConnectionId bo = Join("north");
  ASSERT_EQ(output.awaitingDrain, std::vector{bo});
  // The request is discarded and Drained is not called, which is how a socket that takes nothing
  // looks to the core.
  output.awaitingDrain.clear();
  // Bo's socket takes nothing more; the live traffic behind its replay grows past its queue.
  int sent = 0;
  while (sent < 100 && output.closes.empty()) {
    Act(ana, ActionTarget::All, "RPC_Live", Text(1000));
    ++sent;
  }
  // About forty actions of 1000 bytes fill 40000; the check leaves room for what each message adds
  // to its text.
  EXPECT_GT(sent, 30) << "what waits is bounded by the send queue, not by less";
  ASSERT_EQ(output.closes.size(), 1u);
  EXPECT_EQ(output.closes[0].connection, bo);
  EXPECT_EQ(output.refusals.back().code, ErrorCode::SendQueueFull);
  // Inactive, not gone: the player time keeps the seat that the rejoin below takes.
  EXPECT_EQ(output.Heard<net::PlayerLeft>(ana), (Lines{"PlayerLeft 2 inactive"}));
  core->Drained(bo, now);  // late news of the old socket changes nothing
  EXPECT_EQ(output.Of<net::CaughtUp>(bo).size(), 0u);

  const ConnectionId back = Hello("Bo", KeyOf(bo));
  // With no last number the rejoin asks for the whole log instead of a resume.
  Send(back, net::RejoinRoom{"north", std::nullopt});
  TakeReplay(back);
  EXPECT_EQ(output.Of<net::CaughtUp>(back).size(), 1u);
  // The RPC_Live actions were not buffered, so only the 100 notes come back.
  EXPECT_EQ(output.Of<net::ActionDelivered>(back).size(), 100u) << "the retained log, then live traffic";
}

TEST_F(RoomServiceCoreTest, AConnectionThatSaysNoHelloInTimeIsClosedWhileAGreetedOneStays) {
  ServiceLimits limits;
  limits.helloTimeoutMs = 1000;
  Restart(limits);
  const ConnectionId silent = Open();
  const ConnectionId greeted = Hello("Ana");
  // Both connections are equally old, so only the hello tells them apart. At 999 ms nobody is
  // closed; at exactly 1000 ms the silent one is.
  Advance(999ms);
  core->Tick(now);
  EXPECT_TRUE(output.closes.empty());
  Advance(1ms);
  core->Tick(now);
  ASSERT_EQ(output.closes.size(), 1u);
  EXPECT_EQ(output.closes[0].connection, silent);
  // The client is told the reason as well; the close alone would not show it.
  EXPECT_EQ(LastFailure(silent)->code, ErrorCode::HelloTimeout);
  Send(greeted, net::CreateRoom{"north", {}});
  EXPECT_EQ(output.Of<net::Joined>(greeted).size(), 1u);
}

}  // namespace
}  // namespace wabah::server::testing
