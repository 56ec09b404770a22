/*
 * Drives a RoomServiceCore through whole client sessions and checks what comes out: messages by
 * connection, refusals, closes and the counters of Stats. A session runs from opening through the
 * hello to a create, join or rejoin, and room messages count from there on; the fixture's helpers
 * wrap these steps and return the connection id that later checks use. The key sent in the hello
 * ties a new connection to an old seat. Time stands still until a test calls Advance, and Tick
 * then lets the core act on what has expired. Restart begins again with no rooms and no recorded
 * output, which tables of cases rely on. The shard tests add a second core on the same directory
 * with its own output.
 */
#include "server/core/room_service_core.h"

#include <gtest/gtest.h>

#include <functional>

#include "net/wire_codec.h"
#include "server/room_service_core_fixture.h"

namespace wabah::server::testing {
namespace {

using namespace std::chrono_literals;
using net::ErrorCode;
using net::Operation;

// Keeps the order of the room's player list instead of sorting it, so a comparison checks that
// order too.
std::vector<net::ActorNumber> ActorsOf(const net::RoomState& room) {
  std::vector<net::ActorNumber> actors;
  for (const auto& player : room.players) actors.push_back(player.actor);
  return actors;
}

// ---- connection ---------------------------------------------------------------------------------

TEST_F(RoomServiceCoreTest, AnythingBeforeHelloIsRefusedAsNotConnectedAndHelloIsWelcomedWithTheRegion) {
  // Open makes a connection without a hello, unlike the Hello helper used by later tests.
  const ConnectionId id = Open();
  Send(id, net::CreateRoom{"north", {}});
  Send(id, net::Ping{5});
  EXPECT_EQ(RefusedCodes(id), (std::vector{ErrorCode::NotConnected, ErrorCode::NotConnected}));
  EXPECT_EQ(output.refusals.size(), 2u);
  EXPECT_EQ(core->Stats().rooms, 0u);

  // The two refusals did not use up the connection: the same one can still say hello and be
  // welcomed.
  Send(id, net::Hello{net::kProtocolVersion, KeyOf(id), "Ana"});
  ASSERT_EQ(output.Of<net::Welcome>(id).size(), 1u);
  EXPECT_EQ(output.Of<net::Welcome>(id)[0].region, "eu");
}

// A wrong version or key ends the connection, while a long nickname leaves it open. Each row
// therefore opens its own connection.
TEST_F(RoomServiceCoreTest, ABadHelloFailsAndOnlyAWrongVersionOrKeyClosesTheConnection) {
  struct Case {
    const char* what;
    net::Hello hello;
    ErrorCode code;
    bool closes;
  };
  // Keys of 15 and 65 letters are just outside the accepted lengths. The nickname row uses a key
  // of 64, which passes, so that its failure can come from nothing but the 33 letters of the name.
  const std::vector<Case> cases = {
      {"other protocol",
       {net::kProtocolVersion + 1, std::string(16, 'k'), "Ana"},
       ErrorCode::ProtocolVersionMismatch,
       true},
      {"key too short",
       {net::kProtocolVersion, std::string(15, 'k'), "Ana"},
       ErrorCode::InvalidArgument,
       true},
      {"key too long",
       {net::kProtocolVersion, std::string(65, 'k'), "Ana"},
       ErrorCode::InvalidArgument,
       true},
      {"nickname too long",
       {net::kProtocolVersion, std::string(64, 'k'), std::string(33, 'n')},
       ErrorCode::TextTooLong,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Closes and refusals are counted per row, so the record of the row before has to go first.
    output.Clear();
    const ConnectionId id = Open();
    Send(id, c.hello);
    ASSERT_TRUE(LastFailure(id));
    EXPECT_EQ(LastFailure(id)->operation, Operation::Hello);
    EXPECT_EQ(LastFailure(id)->code, c.code);
    EXPECT_TRUE(output.Of<net::Welcome>(id).empty());
    ASSERT_EQ(output.refusals.size(), 1u);
    EXPECT_EQ(output.refusals[0].code, c.code);
    EXPECT_EQ(output.closes.size(), c.closes ? 1u : 0u);
  }
}

// ---- creating and joining -----------------------------------------------------------------------

TEST_F(RoomServiceCoreTest, TheCreatorIsActorOneAndMasterOfARoomWithResolvedOptions) {
  // Two different default values show that each time-to-live falls back to its own default and
  // that they are not swapped.
  ServiceLimits limits;
  limits.defaultPlayerTtlMs = 3000;
  limits.defaultEmptyTtlMs = 4000;
  Restart(limits);
  struct Case {
    uint8_t askedMax;
    uint8_t gotMax;
  };
  // Zero asks for the server's own maximum, 16, and 200 is cut down to it; 6 and 16 stay as asked.
  for (const auto& c : std::vector<Case>{{0, 16}, {6, 6}, {16, 16}, {200, 16}}) {
    // The rooms of all four rows live in one core, so each needs a name of its own, such as room0
    // or room200.
    const std::string name = "room" + std::to_string(c.askedMax);
    const ConnectionId id = Create(name, {.maxPlayers = c.askedMax, .properties = {{"difficulty", "hard"}}});
    const auto joined = output.Of<net::Joined>(id).at(0);
    EXPECT_EQ(joined.localActor, 1);
    EXPECT_FALSE(joined.rejoined);
    EXPECT_EQ(joined.room.name, name);
    EXPECT_EQ(joined.room.master, 1);
    EXPECT_EQ(joined.room.players, (std::vector<net::PlayerInfo>{{1, "Ana", true}}));
    EXPECT_EQ(joined.room.options.maxPlayers, c.gotMax);
    EXPECT_EQ(joined.room.options.playerTtlMs, 3000);
    EXPECT_EQ(joined.room.options.emptyTtlMs, 4000);
    EXPECT_EQ(joined.room.options.properties.at("difficulty"), "hard");
  }
}

// An empty name asks the core to make one up. The code comes back in Joined and works like a
// chosen name for others.
TEST_F(RoomServiceCoreTest, ARoomCreatedWithoutANameGetsAShortCodeOthersJoinBy) {
  const ConnectionId creator = Create("");
  const std::string code = output.Of<net::Joined>(creator).at(0).room.name;
  ASSERT_EQ(code.size(), 6u);
  for (char c : code) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << code;
  const ConnectionId joiner = Join(code);
  EXPECT_EQ(output.Of<net::Joined>(joiner).at(0).localActor, 2);

  // The first room is still alive, so the second code has to be a different one.
  const ConnectionId other = Create("");
  EXPECT_NE(output.Of<net::Joined>(other).at(0).room.name, code);
}

// A player who comes in learns of the others from its own Joined, and PlayerEntered goes to those
// already there. Ana therefore hears of two, Bo of Cy alone, and Cy of nobody.
TEST_F(RoomServiceCoreTest, JoinsGetTheNextActorNumberNeverReusedAndTheOthersHearOfThem) {
  const ConnectionId ana = Create("north");
  const ConnectionId bo = Join("north", "Bo");
  const ConnectionId cy = Join("north", "Cy");
  EXPECT_EQ(output.Of<net::PlayerEntered>(ana).size(), 2u);
  EXPECT_EQ(output.Heard<net::PlayerEntered>(bo), (Lines{"PlayerEntered 3 Cy"}));
  EXPECT_TRUE(output.Of<net::PlayerEntered>(cy).empty());

  // Bo's seat ends here, but number 2 is not given out again: Dee becomes 4 and the room lists 1,
  // 3 and 4.
  Send(bo, net::LeaveRoom{});
  const ConnectionId dee = Join("north", "Dee");
  const auto joined = output.Of<net::Joined>(dee).at(0);
  EXPECT_EQ(joined.localActor, 4);
  EXPECT_EQ(ActorsOf(joined.room), (std::vector<net::ActorNumber>{1, 3, 4}));
  // Index 1 now holds actor 3. A position in the list cannot be worked out from an actor number
  // once someone has left.
  EXPECT_EQ(joined.room.players[1].nickname, "Cy");
}

TEST_F(RoomServiceCoreTest, FailedCreatesAndJoinsCarryTheirCodes) {
  // Each row holds a function instead of a prepared connection, because its rooms may be set up
  // only after the loop has restarted the core.
  struct Case {
    const char* what;
    // Sets up the rooms and returns the connection whose last message must fail.
    std::function<ConnectionId()> act;
    Operation operation;
    ErrorCode code;
  };
  const std::vector<Case> cases = {
      {"room does not exist",
       [&] {
         const ConnectionId id = Hello("Bo");
         Send(id, net::JoinRoom{"nowhere"});
         return id;
       },
       Operation::Join, ErrorCode::RoomNotFound},
      {"room closed",
       [&] {
         Create("north", {.open = false});
         const ConnectionId id = Hello("Bo");
         Send(id, net::JoinRoom{"north"});
         return id;
       },
       Operation::Join, ErrorCode::RoomClosed},
      {"room full, an inactive seat counting",
       [&] {
         // The creator, one active player and one dropped player fill all three places. A player
         // time-to-live of -1 keeps the dropped seat, so it still counts against the newcomer.
         Create("north", {.maxPlayers = 3, .playerTtlMs = -1, .emptyTtlMs = 0});
         Join("north");
         core->Drop(Join("north"), now);
         const ConnectionId id = Hello("Bo");
         Send(id, net::JoinRoom{"north"});
         return id;
       },
       Operation::Join, ErrorCode::RoomFull},
      {"name taken",
       [&] {
         Create("north");
         const ConnectionId id = Hello("Bo");
         Send(id, net::CreateRoom{"north", {}});
         return id;
       },
       Operation::Create, ErrorCode::RoomNameTaken},
      {"name too long",
       [&] {
         const ConnectionId id = Hello("Bo");
         Send(id, net::CreateRoom{std::string(65, 'r'), {}});
         return id;
       },
       Operation::Create, ErrorCode::TextTooLong},
      {"joined name too long",
       [&] {
         const ConnectionId id = Hello("Bo");
         Send(id, net::JoinRoom{std::string(65, 'r')});
         return id;
       },
       Operation::Join, ErrorCode::TextTooLong},
      {"random join with no room",
       [&] {
         // Two rooms exist, but one is closed and the other hidden, so neither may be offered.
         Create("closed", {.open = false});
         Create("hidden", {.visible = false});
         const ConnectionId id = Hello("Bo");
         Send(id, net::JoinRandomRoom{});
         return id;
       },
       Operation::JoinRandom, ErrorCode::NoRandomRoom},
      {"create while in a room",
       [&] {
         // The first create succeeds and the second is the one that must fail; the loop looks at
         // the last failure of this connection.
         const ConnectionId id = Create("north");
         Send(id, net::CreateRoom{"south", {}});
         return id;
       },
       Operation::Create, ErrorCode::AlreadyInRoom},
      {"join while in a room",
       [&] {
         Create("north");
         const ConnectionId id = Create("south");
         Send(id, net::JoinRoom{"north"});
         return id;
       },
       Operation::Join, ErrorCode::AlreadyInRoom},
      {"random join while in a room",
       [&] {
         Create("north");
         const ConnectionId id = Create("south");
         Send(id, net::JoinRandomRoom{});
         return id;
       },
       Operation::JoinRandom, ErrorCode::AlreadyInRoom},
      {"join with the key of an active seat",
       [&] {
         // The second connection brings the same key while the first is still in its seat. A join
         // never takes a seat over; that is left to a rejoin.
         const ConnectionId first = Create("north");
         const ConnectionId id = Hello("Ana", KeyOf(first));
         Send(id, net::JoinRoom{"north"});
         return id;
       },
       Operation::Join, ErrorCode::AlreadyInRoom},
      {"join with the key of an inactive seat",
       [&] {
         // The same key again, but now the seat is inactive. The code differs from the row above,
         // so a client can tell that a rejoin would get its seat back.
         Create("north", {.playerTtlMs = -1});
         const ConnectionId first = Join("north");
         core->Drop(first, now);
         const ConnectionId id = Hello("Bo", KeyOf(first));
         Send(id, net::JoinRoom{"north"});
         return id;
       },
       Operation::Join, ErrorCode::SeatIsInactive},
      {"too many properties",
       [&] {
         net::RoomOptions options;
         // Gives 33 different keys, p0 to p32, one more than a room may have.
         for (int i = 0; i < 33; ++i) options.properties["p" + std::to_string(i)] = "v";
         const ConnectionId id = Hello("Bo");
         Send(id, net::CreateRoom{"north", options});
         return id;
       },
       Operation::Create, ErrorCode::InvalidArgument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Many rows create a room named north, and the refusal count must be one, so both rooms and
    // records have to start empty for each row.
    Restart(ServiceLimits{});
    const ConnectionId id = c.act();
    const auto failure = LastFailure(id);
    // Stops the row before failure is dereferenced below if nothing failed at all.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->operation, c.operation);
    EXPECT_EQ(failure->code, c.code);
    ASSERT_FALSE(output.refusals.empty());
    EXPECT_EQ(output.refusals.back().connection, id);
    EXPECT_EQ(output.refusals.back().code, c.code);
    EXPECT_EQ(output.refusals.size(), 1u) << "one refusal, counted once";
  }
}

TEST_F(RoomServiceCoreTest, ATakenNameFailureNamesTheRoom) {
  Create("north");
  const ConnectionId id = Hello("Bo");
  // The whole message is compared, so a change of its wording has to be made here as well.
  Send(id, net::CreateRoom{"north", {}});
  EXPECT_EQ(LastFailure(id)->message, "A room named north exists");
}

// Three rooms each miss one condition: one is closed, one hidden, and one is filled by its own
// creator.
TEST_F(RoomServiceCoreTest, ARandomJoinPicksOnlyAnOpenVisibleRoomWithAFreePlace) {
  Create("closed", {.open = false});
  Create("hidden", {.visible = false});
  Create("full", {.maxPlayers = 1});
  const ConnectionId owner = Create("open", {.maxPlayers = 4});
  // The owner and these three joiners use up the four places, so any join that went to another
  // room would show by its name.
  for (int i = 0; i < 3; ++i) {
    const ConnectionId id = Hello("Bo");
    Send(id, net::JoinRandomRoom{});
    ASSERT_EQ(output.Of<net::Joined>(id).size(), 1u);
    EXPECT_EQ(output.Of<net::Joined>(id)[0].room.name, "open");
  }
  // Now full: it is no longer offered.
  const ConnectionId late = Hello("Bo");
  Send(late, net::JoinRandomRoom{});
  EXPECT_EQ(LastFailure(late)->code, ErrorCode::NoRandomRoom);

  // Reopening a place offers it again.
  Send(owner, net::LeaveRoom{});
  Send(late, net::JoinRandomRoom{});
  EXPECT_EQ(output.Of<net::Joined>(late).size(), 1u);
}

// Each change is tried alone and then undone, so the second round tests hiding on a room that is
// open again.
TEST_F(RoomServiceCoreTest, ClosingOrHidingARoomTakesItOffTheRandomJoin) {
  const ConnectionId owner = Create("north");
  for (const net::SetRoomOptions& change :
       {net::SetRoomOptions{.open = false}, net::SetRoomOptions{.visible = false}}) {
    Send(owner, change);
    // A new connection each round keeps the count of Joined at one.
    const ConnectionId id = Hello("Bo");
    Send(id, net::JoinRandomRoom{});
    EXPECT_EQ(LastFailure(id)->code, ErrorCode::NoRandomRoom);
    Send(owner, net::SetRoomOptions{.open = true, .visible = true});
    Send(id, net::JoinRandomRoom{});
    EXPECT_EQ(output.Of<net::Joined>(id).size(), 1u);
    // The joiner goes again, so the next round starts with the owner alone.
    Send(id, net::LeaveRoom{});
  }
}

// ---- room options and nicknames -----------------------------------------------------------------

TEST_F(RoomServiceCoreTest, OnlyTheMasterChangesOptionsAndEveryActivePlayerHearsOnlyWhatChanged) {
  // The starting properties matter below: map is sent again with the same value, and stage is new.
  const ConnectionId ana = Create("north", {.properties = {{"difficulty", "easy"}, {"map", "java"}}});
  const ConnectionId bo = Join("north");
  // Each update touches another field, so a missing master check on one of them would show as
  // fewer than four refusals.
  for (const auto& update : {net::SetRoomOptions{.open = false, .properties = {{"difficulty", "hard"}}},
                             net::SetRoomOptions{.visible = false}, net::SetRoomOptions{.playerTtlMs = 1000},
                             net::SetRoomOptions{.emptyTtlMs = 1000}}) {
    Send(bo, update);
  }
  EXPECT_EQ(RefusedCodes(bo), std::vector<ErrorCode>(4, ErrorCode::NotMaster));
  EXPECT_TRUE(output.Of<net::RoomOptionsChanged>(ana).empty());

  // Five values are sent but three differ from the room's: open, playerTtlMs and stage. The
  // message must leave out visible and map, which stay the same, and emptyTtlMs, which was not
  // given.
  Send(ana, net::SetRoomOptions{.open = false,
                                .visible = true,
                                .playerTtlMs = 180000,
                                .properties = {{"stage", "2"}, {"map", "java"}}});
  // The master that made the change hears of it like the others.
  for (ConnectionId id : {ana, bo}) {
    const auto changes = output.Of<net::RoomOptionsChanged>(id);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].open, false);
    EXPECT_EQ(changes[0].visible, std::nullopt) << "it was visible already";
    EXPECT_EQ(changes[0].playerTtlMs, 180000);
    EXPECT_EQ(changes[0].emptyTtlMs, std::nullopt);
    EXPECT_EQ(changes[0].properties, (net::RoomProperties{{"stage", "2"}}));
  }
  // The same change again alters nothing, and nothing is sent.
  Send(ana, net::SetRoomOptions{.open = false, .properties = {{"stage", "2"}}});
  EXPECT_EQ(output.Of<net::RoomOptionsChanged>(bo).size(), 1u);

  // Shows that the change took effect in the room itself and was not merely announced.
  const ConnectionId late = Hello("Cy");
  Send(late, net::JoinRoom{"north"});
  EXPECT_EQ(LastFailure(late)->code, ErrorCode::RoomClosed);
}

// Each change also carries a valid open = false. If the core applied fields before it had checked
// them all, the room would be closed and the join at the end would fail.
TEST_F(RoomServiceCoreTest, OptionChangesOverTheLimitsAreRefusedWhole) {
  const ConnectionId ana = Create("north");
  net::RoomProperties tooMany;
  // One property more than the 32 a room may have. The next two lines exceed the length of a key,
  // 64, and of a value, 1024.
  for (int i = 0; i < 33; ++i) tooMany["p" + std::to_string(i)] = "v";
  Send(ana, net::SetRoomOptions{.open = false, .properties = tooMany});
  Send(ana, net::SetRoomOptions{.open = false, .properties = {{std::string(65, 'k'), "v"}}});
  Send(ana, net::SetRoomOptions{.open = false, .properties = {{"k", std::string(1025, 'v')}}});
  // A negative time is allowed for players, where it means no expiry, but not for an empty room.
  // It gets another code than a value above the maximum, which the next two lines ask for by one.
  Send(ana, net::SetRoomOptions{.open = false, .emptyTtlMs = -1});
  Send(ana, net::SetRoomOptions{.open = false, .emptyTtlMs = ServiceLimits{}.maxEmptyTtlMs + 1});
  Send(ana, net::SetRoomOptions{.open = false, .playerTtlMs = ServiceLimits{}.maxPlayerTtlMs + 1});
  EXPECT_EQ(RefusedCodes(ana),
            (std::vector{ErrorCode::InvalidArgument, ErrorCode::TextTooLong, ErrorCode::TextTooLong,
                         ErrorCode::InvalidArgument, ErrorCode::TtlOutOfRange, ErrorCode::TtlOutOfRange}));
  EXPECT_TRUE(output.Of<net::RoomOptionsChanged>(ana).empty());
  Join("north");  // still open
}

TEST_F(RoomServiceCoreTest, ANicknameChangeReachesEveryActivePlayerAndTravelsWithLaterJoins) {
  const ConnectionId ana = Create("north");
  const ConnectionId bo = Join("north", "Bo");
  // The change reaches its sender too, so every page can take the new name from the same message.
  Send(bo, net::SetNickname{"Bob"});
  for (ConnectionId id : {ana, bo}) {
    EXPECT_EQ(output.Heard<net::NicknameChanged>(id), (Lines{"NicknameChanged 2 Bob"}));
  }
  // A refused name leaves the old one in place, as Cy's view of the room shows.
  Send(bo, net::SetNickname{std::string(33, 'n')});
  EXPECT_EQ(RefusedCodes(bo), (std::vector{ErrorCode::TextTooLong}));

  const ConnectionId cy = Join("north", "Cy");
  EXPECT_EQ(output.Of<net::Joined>(cy).at(0).room.players.at(1).nickname, "Bob");
  // Bo gives up the seat and enters again as a new actor, yet is still called Bob: the nickname
  // stays with the connection and not just with the seat.
  Send(bo, net::LeaveRoom{});
  Send(bo, net::JoinRoom{"north"});
  EXPECT_EQ(output.Of<net::PlayerEntered>(cy).back().player.nickname, "Bob");
}

// ---- master -------------------------------------------------------------------------------------

TEST_F(RoomServiceCoreTest, WhenTheMasterGoesTheLowestActivePlayerBecomesMasterAndEveryoneIsTold) {
  // Three ways for a master to go: for good, on request as inactive, and by losing its connection.
  // The hand-over must be the same in each.
  struct Case {
    const char* what;
    std::function<void(ConnectionId)> go;
  };
  const std::vector<Case> cases = {
      {"leaves", [&](ConnectionId id) { Send(id, net::LeaveRoom{}); }},
      {"leaves inactive", [&](ConnectionId id) { Send(id, net::LeaveRoom{true}); }},
      {"drops", [&](ConnectionId id) { core->Drop(id, now); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart(ServiceLimits{});
    // A minute of player time-to-live makes inactive seats possible here, so the second and third
    // ways really keep Ana's seat, and Bo keeps one too.
    const ConnectionId ana = Create("north", {.playerTtlMs = 60000});
    const ConnectionId bo = Join("north");
    const ConnectionId cy = Join("north");
    const ConnectionId dee = Join("north");
    core->Drop(bo, now);  // actor 2 inactive: not eligible
    // Losing a player who is not the master leaves the role alone.
    EXPECT_TRUE(output.Of<net::MasterChanged>(ana).empty());
    c.go(ana);
    // Actor 2 is inactive, so the role passes over it to 3, the lowest number still active.
    for (ConnectionId id : {cy, dee}) {
      EXPECT_EQ(output.Heard<net::MasterChanged>(id), (Lines{"MasterChanged 3"}));
    }
    // Only the master may switch scenes, so the hand-over is effective.
    Send(cy, net::LoadScene{1});
    EXPECT_EQ(output.Of<net::SceneSwitched>(dee).size(), 1u);
  }
}

TEST_F(RoomServiceCoreTest, ARoomWithNobodyActiveKeepsItsMasterUntilSomeoneIsActiveAgain) {
  // Both times are long enough for the room and its seats to outlast the moment when nobody is
  // connected.
  const ConnectionId ana = Create("north", {.playerTtlMs = 60000, .emptyTtlMs = 60000});
  const ConnectionId bo = Join("north");
  core->Drop(ana, now);
  EXPECT_EQ(output.Heard<net::MasterChanged>(bo), (Lines{"MasterChanged 2"}));
  // Bo is the last to go and stays master in name, since there is no active player to hand the
  // role to.
  core->Drop(bo, now);

  // Ana comes back first: Bo, the master, is inactive, so Ana takes over.
  const ConnectionId ana2 = Hello("Ana", KeyOf(ana));
  Send(ana2, net::RejoinRoom{"north"});
  // The room state in Joined already names the new master, and a MasterChanged is sent as well.
  const auto joined = output.Of<net::Joined>(ana2).at(0);
  EXPECT_EQ(joined.room.master, 1);
  EXPECT_EQ(output.Heard<net::MasterChanged>(ana2), (Lines{"MasterChanged 1"}));

  const ConnectionId bo2 = Hello("Bo", KeyOf(bo));
  // Bo returns to a room whose master, 1, is lower than his own 2, so nothing changes and he is
  // told nothing.
  Send(bo2, net::RejoinRoom{"north"});
  EXPECT_EQ(output.Of<net::Joined>(bo2).at(0).room.master, 1);
  EXPECT_TRUE(output.Of<net::MasterChanged>(bo2).empty());
}

// ---- leaving, time-to-live ----------------------------------------------------------------------

TEST_F(RoomServiceCoreTest, LeavingKeepsTheSeatInactiveOnlyWhenAskedAndThePlayerTtlAllows) {
  // Two conditions must both hold for a seat to be kept: the player asks for it, and the
  // time-to-live is not zero. With 0 the wish has no effect, with 1000 the wish decides, and -1
  // counts as allowed.
  struct Case {
    int32_t playerTtlMs;
    bool becomeInactive;
    bool keptInactive;
  };
  for (const auto& c :
       std::vector<Case>{{0, true, false}, {1000, false, false}, {1000, true, true}, {-1, true, true}}) {
    SCOPED_TRACE(std::to_string(c.playerTtlMs) + (c.becomeInactive ? " inactive" : ""));
    Restart(ServiceLimits{});
    const ConnectionId ana = Create("north", {.playerTtlMs = c.playerTtlMs});
    const ConnectionId bo = Join("north");
    Send(bo, net::LeaveRoom{c.becomeInactive});
    // The one who leaves gets the same answer either way; the difference shows in what Ana hears.
    EXPECT_EQ(output.Of<net::LeftRoom>(bo).size(), 1u);
    EXPECT_EQ(output.Heard<net::PlayerLeft>(ana),
              (Lines{c.keptInactive ? "PlayerLeft 2 inactive" : "PlayerLeft 2"}));
    // A rejoin with the key is the real proof, since it works just when the seat is still there.
    const ConnectionId bo2 = Hello("Bo", KeyOf(bo));
    Send(bo2, net::RejoinRoom{"north"});
    EXPECT_EQ(output.Of<net::Joined>(bo2).size(), c.keptInactive ? 1u : 0u);
  }
}

// The seat ends at the exact limit: at 999 ms a Tick leaves it, at 1000 ms it goes. Ana hears of
// Bo twice, first as inactive and then as gone.
TEST_F(RoomServiceCoreTest, AnInactiveSeatIsGoneForGoodWhenThePlayerTtlRunsOut) {
  const ConnectionId ana = Create("north", {.playerTtlMs = 1000});
  const ConnectionId bo = Join("north");
  core->Drop(bo, now);
  EXPECT_EQ(output.Heard<net::PlayerLeft>(ana), (Lines{"PlayerLeft 2 inactive"}));
  Advance(999ms);
  core->Tick(now);
  EXPECT_EQ(output.Of<net::PlayerLeft>(ana).size(), 1u);
  Advance(1ms);
  core->Tick(now);
  EXPECT_EQ(output.Heard<net::PlayerLeft>(ana), (Lines{"PlayerLeft 2 inactive", "PlayerLeft 2"}));

  // With the seat gone the key no longer recovers it. The same key may still join afresh and gets
  // the next number, 3.
  const ConnectionId bo2 = Hello("Bo", KeyOf(bo));
  Send(bo2, net::RejoinRoom{"north"});
  EXPECT_EQ(LastFailure(bo2)->code, ErrorCode::NoSeatToRejoin);
  Send(bo2, net::JoinRoom{"north"});
  EXPECT_EQ(output.Of<net::Joined>(bo2).at(0).localActor, 3);
}

// Ana stays active throughout, so the room itself cannot expire and the 30 days test the seat
// alone.
TEST_F(RoomServiceCoreTest, ANegativePlayerTtlKeepsAnInactiveSeatAsLongAsTheRoomLives) {
  const ConnectionId ana = Create("north", {.playerTtlMs = -1});
  const ConnectionId bo = Join("north");
  core->Drop(bo, now);
  Advance(std::chrono::hours(24 * 30));
  core->Tick(now);
  EXPECT_EQ(output.Of<net::PlayerLeft>(ana).size(), 1u);
  const ConnectionId bo2 = Hello("Bo", KeyOf(bo));
  Send(bo2, net::RejoinRoom{"north"});
  EXPECT_EQ(output.Of<net::Joined>(bo2).size(), 1u);
}

TEST_F(RoomServiceCoreTest, ARoomWithNoActivePlayerLivesForItsEmptyTtlThenGoesWithItsSeats) {
  // stillThereAt is the last moment at which the room must not have expired; for an empty
  // time-to-live of 0 there is no such moment and the room goes with the drop.
  struct Case {
    int32_t emptyTtlMs;
    std::chrono::milliseconds stillThereAt;
  };
  for (const auto& c : std::vector<Case>{{0, 0ms}, {500, 499ms}}) {
    SCOPED_TRACE(c.emptyTtlMs);
    Restart(ServiceLimits{});
    // A player time-to-live of -1 would keep Ana's seat without end, so its loss can come from
    // nothing but the end of the room.
    const ConnectionId ana = Create("north", {.playerTtlMs = -1, .emptyTtlMs = c.emptyTtlMs});
    core->Drop(ana, now);
    // With 0 the room is gone before a Tick has run.
    EXPECT_EQ(core->Stats().rooms, c.emptyTtlMs == 0 ? 0u : 1u);
    Advance(c.stillThereAt);
    core->Tick(now);
    EXPECT_EQ(core->Stats().rooms, c.emptyTtlMs == 0 ? 0u : 1u);
    // Adds what is left up to the limit, 500 - 499 = 1 ms in the second row and nothing in the
    // first.
    Advance(std::chrono::milliseconds(c.emptyTtlMs) - c.stillThereAt);
    core->Tick(now);
    EXPECT_EQ(core->Stats().rooms, 0u);

    // The seat went with the room, and the name is free again.
    const ConnectionId ana2 = Hello("Ana", KeyOf(ana));
    // The failure says that the room is missing, not the seat, since seats do not outlive their
    // room.
    Send(ana2, net::RejoinRoom{"north"});
    EXPECT_EQ(LastFailure(ana2)->code, ErrorCode::RoomNotFound);
    Send(ana2, net::CreateRoom{"north", {}});
    EXPECT_EQ(output.Of<net::Joined>(ana2).size(), 1u);
  }
}

// Ana drops at 0 ms, Bo at 400 ms, and the Tick runs at 800 ms. Counted from Ana's drop the room
// would be overdue; counted from Bo's, 400 of 500 ms have passed.
TEST_F(RoomServiceCoreTest, TheEmptyRoomTtlCountsFromTheLastActivePlayersDeparture) {
  const ConnectionId ana = Create("north", {.playerTtlMs = -1, .emptyTtlMs = 500});
  const ConnectionId bo = Join("north");
  core->Drop(ana, now);
  Advance(400ms);
  core->Drop(bo, now);
  Advance(400ms);
  core->Tick(now);
  EXPECT_EQ(core->Stats().rooms, 1u);
  // Coming back in time resets the clock.
  const ConnectionId bo2 = Hello("Bo", KeyOf(bo));
  // With a player active again the room has no end time, so even 1000 ms more does not remove it.
  Send(bo2, net::RejoinRoom{"north"});
  Advance(1000ms);
  core->Tick(now);
  EXPECT_EQ(core->Stats().rooms, 1u);
}

// ---- rejoin -------------------------------------------------------------------------------------

TEST_F(RoomServiceCoreTest, ARejoinWithTheKeyKeepsActorAndNicknameAndIsAnnouncedAsAReturn) {
  // Three minutes of time-to-live, of which 170 seconds pass before the return, so the seat is
  // close to its end but still there.
  const ConnectionId ana = Create("north", {.playerTtlMs = 180000});
  const ConnectionId bo = Join("north", "Bo");
  Join("north", "Cy");
  core->Drop(bo, now);
  Advance(170s);
  core->Tick(now);

  // The new hello gives another nickname. A rejoin returns the seat as it was, so the others still
  // see Bo.
  const ConnectionId back = Hello("Robert", KeyOf(bo));
  Send(back, net::RejoinRoom{"north"});
  const auto joined = output.Of<net::Joined>(back);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_TRUE(joined[0].rejoined);
  EXPECT_EQ(joined[0].localActor, 2);
  EXPECT_EQ(joined[0].room.players,
            (std::vector<net::PlayerInfo>{{1, "Ana", true}, {2, "Bo", true}, {3, "Cy", true}}));
  EXPECT_EQ(output.Heard<net::PlayerEntered>(ana).back(), "PlayerEntered 2 Bo returned");

  // The action must reach the new connection through the old seat, once and as live traffic.
  Act(ana, net::ActionTarget::All, "RPC_EndTurn");
  EXPECT_EQ(ActionsTo(back), (std::vector<std::string>{"RPC_EndTurn"}));
}

// Bo is not dropped first: the core still counts his old connection as live when the rejoin comes,
// as happens when a network loss has not been noticed yet.
TEST_F(RoomServiceCoreTest, ARejoinWhileTheOldConnectionSeemsAliveTakesTheSeatOver) {
  const ConnectionId ana = Create("north", {.playerTtlMs = 180000});
  const ConnectionId bo = Join("north", "Bo");
  const ConnectionId back = Hello("Bo", KeyOf(bo));
  Send(back, net::RejoinRoom{"north"});

  // The old connection is closed with a reason, and the seat moves without a new number.
  ASSERT_EQ(output.closes.size(), 1u);
  EXPECT_EQ(output.closes[0].connection, bo);
  EXPECT_EQ(output.closes[0].reason, "seat taken over by a new connection");
  EXPECT_EQ(output.Of<net::Joined>(back).at(0).localActor, 2);
  EXPECT_EQ(output.Heard<net::PlayerEntered>(ana).back(), "PlayerEntered 2 Bo returned");

  // Starts a new record, so the checks below see what is sent after the takeover and not Bo's
  // earlier messages.
  output.Clear();
  Act(ana, net::ActionTarget::All, "RPC_EndTurn");
  EXPECT_EQ(ActionsTo(back).size(), 1u);
  EXPECT_TRUE(output.To(bo).empty());
  // The old connection is forgotten: its late drop changes nothing.
  core->Drop(bo, now);
  EXPECT_TRUE(output.Of<net::PlayerLeft>(ana).empty());
}

// A nickname proves nothing: the stranger also says Bo but has a key of its own, so the inactive
// seat is not given to it.
TEST_F(RoomServiceCoreTest, ARejoinWithoutTheSeatsKeyGetsNothingOfTheRoom) {
  const ConnectionId ana = Create("north", {.playerTtlMs = 180000});
  const ConnectionId bo = Join("north");
  // Gives the room something to replay, so that a wrong answer to the stranger would show as extra
  // messages.
  Act(ana, net::ActionTarget::AllBuffered, "RPC_SetupDeck");
  core->Drop(bo, now);

  const ConnectionId stranger = Hello("Bo");
  // Clears away the stranger's Welcome, so the single message counted below is the failure.
  output.Clear();
  Send(stranger, net::RejoinRoom{"north"});
  EXPECT_EQ(LastFailure(stranger)->operation, Operation::Rejoin);
  EXPECT_EQ(LastFailure(stranger)->code, ErrorCode::NoSeatToRejoin);
  EXPECT_EQ(output.To(stranger).size(), 1u);
  EXPECT_TRUE(output.To(ana).empty());
}

// ---- secrets ------------------------------------------------------------------------------------

TEST_F(RoomServiceCoreTest, TheUserKeyNeverAppearsInAnyOutput) {
  // The key has 27 letters, within the accepted length, and stands out enough to be searched for
  // in text.
  const std::string key = "0123456789abcdef-the-secret";
  const ConnectionId ana = Hello("Ana", key);
  Send(ana, net::CreateRoom{"north", {.playerTtlMs = 1000}});
  // A second player keeps the room going while Ana's connections come and go.
  Join("north");
  const ConnectionId twin = Hello("Ana", key);
  Send(twin, net::JoinRoom{"north"});    // already in the room with that key
  Send(twin, net::RejoinRoom{"north"});  // takes the seat over
  core->Drop(twin, now);
  const ConnectionId late = Hello("Ana", key);
  Send(late, net::JoinRoom{"north"});  // inactive seat
  // From here on come further failures with the same key: an unknown room, a second hello, a wrong
  // version, and a key of 91 letters.
  Send(late, net::RejoinRoom{"south"});
  Send(late, net::Hello{net::kProtocolVersion, key, "Ana"});
  Send(Open(), net::Hello{net::kProtocolVersion + 1, key, "Ana"});
  Send(Open(), net::Hello{net::kProtocolVersion, key + std::string(64, 'x'), "Ana"});
  // Makes sure that the failing paths really ran. Without refusals the loops below would search
  // almost nothing and still pass.
  ASSERT_GT(output.refusals.size(), 4u);

  // Searching for the first 16 letters also finds a key that was cut short before it was put in a
  // text.
  const std::string shortest = key.substr(0, 16);
  for (const auto& delivery : output.deliveries) {
    // The encoded frame is searched, so the check covers the text of every field of a message
    // without naming them.
    EXPECT_EQ(net::EncodeFrame(delivery.message).find(shortest), std::string::npos);
  }
  for (const auto& refusal : output.refusals) EXPECT_EQ(refusal.reason.find(shortest), std::string::npos);
  for (const auto& close : output.closes) EXPECT_EQ(close.reason.find(shortest), std::string::npos);
}

// ---- shards -------------------------------------------------------------------------------------

TEST_F(RoomServiceCoreTest, AMessageForARoomOfAnotherShardIsRoutedThereWithItsConnection) {
  // The second core shares the directory, and so knows where rooms live, but records into its own
  // output. The fixture's core is shard 0.
  RecordingOutput otherOutput;
  RoomServiceCore other(CoreSettings{.region = "eu", .shard = 1, .randomSeed = 3}, *directory, otherOutput);
  const ConnectionId ana = Create("north", {.playerTtlMs = 60000});

  // Chosen by hand, because this connection starts on the other core. It must not be in use in the
  // fixture's core, to which it moves later.
  const ConnectionId bo = 900;
  other.Open(bo, now);
  other.Receive(bo, net::Hello{net::kProtocolVersion, KeyOf(bo), "Bo"}, now);
  // Joining by name, rejoining and a random join all depend on where a room lives. Each is
  // answered with shard 0 and not refused, and the connection stays where it is until it is
  // detached.
  for (const net::ClientMessage& message :
       {net::ClientMessage{net::JoinRoom{"north"}}, net::ClientMessage{net::RejoinRoom{"north"}},
        net::ClientMessage{net::JoinRandomRoom{}}}) {
    const ReceiveResult result = other.Receive(bo, message, now);
    EXPECT_EQ(result.kind, ReceiveResult::Kind::Routed);
    EXPECT_EQ(result.shard, 0u);
  }
  EXPECT_TRUE(otherOutput.refusals.empty());

  // Detach gives the connection's state to the caller, who passes it on with a move. From then on
  // the first core no longer counts it.
  ConnectionStatePtr state = other.Detach(bo);
  ASSERT_TRUE(state);
  EXPECT_EQ(other.Stats().connections, 0u);
  core->Attach(bo, std::move(state));
  // Routed meant that the message was not carried out, so it has to be given again to the core
  // that now holds the connection.
  EXPECT_EQ(core->Receive(bo, net::JoinRoom{"north"}, now).kind, ReceiveResult::Kind::Handled);
  EXPECT_EQ(output.Of<net::Joined>(bo).at(0).localActor, 2);
  // The hello travelled along: nickname and key.
  EXPECT_EQ(output.Of<net::PlayerEntered>(ana).back().player.nickname, "Bo");
  core->Drop(bo, now);
  // A rejoin with the same key works, which shows that the key came along with the state and was
  // stored with the seat.
  const ConnectionId back = Hello("Bo", KeyOf(bo));
  Send(back, net::RejoinRoom{"north"});
  EXPECT_EQ(output.Of<net::Joined>(back).size(), 1u);

  // A name held by another shard cannot be created here either.
  other.Open(901, now);
  other.Receive(901, net::Hello{net::kProtocolVersion, KeyOf(901), "Cy"}, now);
  // A create is not routed to the shard that has the name. It fails where it was sent, because the
  // shared directory already lists north.
  other.Receive(901, net::CreateRoom{"north", {}}, now);
  EXPECT_EQ(otherOutput.Of<net::OperationFailed>(901).at(0).code, ErrorCode::RoomNameTaken);
}

TEST_F(RoomServiceCoreTest, TheRoomLimitCountsTheRoomsOfEveryShardSharingTheDirectory) {
  // Both cores get the same limit of two, and it must hold for the sum of their rooms, not for
  // each.
  ServiceLimits limits;
  limits.maxRooms = 2;
  Restart(limits);
  RecordingOutput otherOutput;
  RoomServiceCore other(CoreSettings{.limits = limits, .shard = 1, .randomSeed = 3}, *directory, otherOutput);
  // Runs a whole session on the second core, up to the create. Each call needs an id not used
  // before, since it opens the connection itself.
  auto createOnOther = [&](ConnectionId id, const std::string& room) {
    other.Open(id, now);
    other.Receive(id, net::Hello{net::kProtocolVersion, KeyOf(id), "Cy"}, now);
    other.Receive(id, net::CreateRoom{room, {}}, now);
  };
  const ConnectionId ana = Create("north");
  createOnOther(900, "south");
  ASSERT_EQ(otherOutput.Of<net::Joined>(900).size(), 1u);

  // One room on each shard: the server is full for a named room and for a room code alike.
  for (const std::string& room : {std::string("east"), std::string()}) {
    // The empty name makes the core choose a code, which takes another way to a new room, so the
    // limit is tested on both.
    SCOPED_TRACE(room);
    const ConnectionId here = Hello("Bo");
    Send(here, net::CreateRoom{room, {}});
    ASSERT_TRUE(LastFailure(here));
    EXPECT_EQ(LastFailure(here)->code, ErrorCode::TooManyRooms);
  }
  createOnOther(901, "west");
  ASSERT_EQ(otherOutput.Of<net::OperationFailed>(901).size(), 1u);
  EXPECT_EQ(otherOutput.Of<net::OperationFailed>(901).at(0).code, ErrorCode::TooManyRooms);
  // The failed creates have left no room behind on either shard.
  EXPECT_EQ(core->Stats().rooms + other.Stats().rooms, 2u);

  // A room that goes frees its place for a room of either shard.
  Send(ana, net::LeaveRoom{});
  createOnOther(902, "west");
  EXPECT_EQ(otherOutput.Of<net::Joined>(902).size(), 1u);
}

// A seat points to its connection, so one that sits in a room must stay. Detach then returns
// nothing and changes nothing, as the action after it shows; an unknown id gives nothing either.
TEST_F(RoomServiceCoreTest, OnlyAConnectionOutsideARoomCanBeDetached) {
  const ConnectionId ana = Create("north");
  EXPECT_FALSE(core->Detach(ana));
  Act(ana, net::ActionTarget::All, "RPC_EndTurn");
  EXPECT_TRUE(output.refusals.empty());
  EXPECT_FALSE(core->Detach(12345));
}

TEST_F(RoomServiceCoreTest, AMessageIsCountedByTheRateLimitOnceAndTheCountMovesWithTheConnection) {
  // One token a second with a burst of four and no Advance in the test: nothing is refilled, so
  // every counted message can be followed exactly.
  ServiceLimits limits;
  limits.messagesPerSecond = 1;
  limits.messageBurst = 4;
  Restart(limits);
  RecordingOutput otherOutput;
  RoomServiceCore other(CoreSettings{.limits = limits, .shard = 1}, *directory, otherOutput);
  // Gives the second core a room named south, so that Bo's join on the first has somewhere to be
  // routed.
  other.Open(500, now);
  other.Receive(500, net::Hello{net::kProtocolVersion, KeyOf(500), "Ana"}, now);
  other.Receive(500, net::CreateRoom{"south", {}}, now);

  const ConnectionId id = Hello("Bo");                                            // 3 tokens left
  ASSERT_EQ(Send(id, net::JoinRoom{"south"}).kind, ReceiveResult::Kind::Routed);  // counted where handled
  // The state carries its remaining three tokens along. Attach receives it straight from Detach,
  // so neither core holds the connection in between.
  other.Attach(id, core->Detach(id));
  other.Receive(id, net::JoinRoom{"south"}, now);  // 2 left
  // Two tokens answer two pings and the third is refused. Had the routed join been counted twice
  // there would be one Pong, and had the count started anew there would be three.
  for (uint64_t t = 1; t <= 3; ++t) other.Receive(id, net::Ping{t}, now);
  EXPECT_EQ(otherOutput.Of<net::Joined>(id).size(), 1u);
  EXPECT_EQ(otherOutput.Of<net::Pong>(id).size(), 2u);
  EXPECT_EQ(otherOutput.Of<net::Refused>(id).at(0).code, ErrorCode::RateLimited);
}

// ---- counting -----------------------------------------------------------------------------------

TEST_F(RoomServiceCoreTest, StatsCountRoomsConnectionsActionsDeliveriesAndRefusals) {
  // Ana, Bo and a third player are in the room, and Dee is connected without one. Connections are
  // counted whether or not they are in a room.
  const ConnectionId ana = Create("north");
  const ConnectionId bo = Join("north");
  Join("north");
  Hello("Dee");
  Act(ana, net::ActionTarget::AllViaServer, "RPC_VisitCity");  // 3 deliveries
  Act(bo, net::ActionTarget::AllBuffered, "RPC_SetupDeck");    // 2 deliveries
  // The refused action is left out of actionsReceived, which stays at 2.
  Act(bo, net::ActionTarget::All, std::string(65, 'x'));       // refused
  // For a frame turned down before it became a message. It goes the same way as other refusals:
  // the client gets the code, and the record keeps the reason.
  core->RefuseFrame(bo, ErrorCode::FrameTooLarge, "frame of 70000 bytes");
  // The newcomer is given the buffered RPC_SetupDeck but not RPC_VisitCity, so deliveries come to
  // 3 + 2 + 1 = 6. The bare number that Bo gets back for his own action is not counted as one.
  Join("north");  // 1 replayed delivery

  EXPECT_EQ(RefusedCodes(bo), (std::vector{ErrorCode::TextTooLong, ErrorCode::FrameTooLarge}));
  ASSERT_EQ(output.refusals.size(), 2u);
  EXPECT_EQ(output.refusals[1].reason, "frame of 70000 bytes");
  const CoreStats stats = core->Stats();
  EXPECT_EQ(stats.rooms, 1u);
  EXPECT_EQ(stats.connections, 5u);
  EXPECT_EQ(stats.actionsReceived, 2u);
  EXPECT_EQ(stats.deliveries, 6u);
  EXPECT_EQ(stats.refusals, 2u);
}

}  // namespace
}  // namespace wabah::server::testing
