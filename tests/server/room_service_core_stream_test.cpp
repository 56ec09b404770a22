// The room's ordered stream: who receives each delivery group, numbering and order, the retained
// log a joiner replays, networked objects, and the bounds on what a sender may put in.

#include <gtest/gtest.h>

#include <algorithm>

#include "server/core/room_service_core.h"
#include "server/room_service_core_fixture.h"

namespace wabah::server::testing {
namespace {

using namespace std::chrono_literals;
using net::ActionTarget;
using net::ErrorCode;

// Takes its argument by value, so the caller's list keeps its order. Sorting both sides of a
// comparison ignores the order in which the core lists recipients, yet a missing or doubled
// recipient still shows.
std::vector<ConnectionId> Sorted(std::vector<ConnectionId> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The actor number goes above the shift and the counter below it. The cast comes first so that the
// shift is done in the width of ViewId and not in that of the narrower actor number. A counter
// that reached the shift would spill into the actor part and make the identity look like another
// player's.
constexpr net::ViewId CreatedView(net::ActorNumber actor, net::ViewId counter) {
  return (static_cast<net::ViewId>(actor) << net::kCreatedViewShift) | counter;
}

// Ana (1, master), Bo (2), Cy (3) active; Dee (4) inactive.
class RoomStreamTest : public RoomServiceCoreTest {
 protected:
  // The time-to-live of 180000 ms is what turns Dee's drop into an inactive seat instead of a
  // departure. Joins take no number in the stream, so after the final Clear a test starts with an
  // empty record and its first item is #1.
  RoomStreamTest() {
    ana = Create("north", {.playerTtlMs = 180000});
    bo = Join("north", "Bo");
    cy = Join("north", "Cy");
    dee = Join("north", "Dee");
    core->Drop(dee, now);
    output.Clear();
  }

  // Opens a new connection with the key of an earlier one and asks for its seat back. Leaving
  // resumeAfter unset means the page holds nothing and needs the whole kept log; a number means it
  // already holds the items up to that one. Success is not checked here, so a caller may also use
  // it for a rejoin that must fail.
  ConnectionId Rejoin(ConnectionId old, std::optional<uint64_t> resumeAfter = std::nullopt) {
    const ConnectionId id = Hello("again", KeyOf(old));
    Send(id, net::RejoinRoom{"north", resumeAfter});
    return id;
  }

  // These are connection ids, not actor numbers. After a Rejoin the output is recorded under the
  // id it returned, while the old id still serves to look up the key.
  ConnectionId ana = 0, bo = 0, cy = 0, dee = 0;
};

// Cases that leave the sender out of the recipients are those where it runs the action itself or
// does not want it back; the ViaServer groups send it back to the sender too. Dee is in no list
// because an inactive seat has no connection to deliver to.
TEST_F(RoomStreamTest, EachDeliveryGroupReachesExactlyItsRecipients) {
  struct Case {
    ActionTarget target;
    const char* sender;
    std::vector<const char*> recipients;
  };
  const std::vector<Case> cases = {
      {ActionTarget::All, "bo", {"ana", "cy"}},
      {ActionTarget::AllBuffered, "bo", {"ana", "cy"}},
      {ActionTarget::OthersBuffered, "bo", {"ana", "cy"}},
      {ActionTarget::Master, "bo", {"ana"}},
      {ActionTarget::Master, "ana", {}},
      {ActionTarget::AllViaServer, "bo", {"ana", "bo", "cy"}},
      {ActionTarget::AllViaServerBuffered, "bo", {"ana", "bo", "cy"}},
  };
  // Looked up with at(), so a misspelt name in the table throws instead of quietly becoming
  // connection 0.
  const std::map<std::string, ConnectionId> ids = {{"ana", ana}, {"bo", bo}, {"cy", cy}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(net::ActionTargetName(c.target)) + " from " + c.sender);
    output.Clear();
    const ConnectionId sender = ids.at(c.sender);
    Act(sender, c.target, "RPC_VisitCity", {int32_t{4}, std::string("Jakarta")}, 77);
    std::vector<ConnectionId> expected;
    for (const char* name : c.recipients) expected.push_back(ids.at(name));
    const auto deliveries = output.DeliveriesOf<net::ActionDelivered>();
    // A master that addresses the master has nobody to send to. The core must then hand over no
    // action at all, not one with an empty recipient list.
    if (expected.empty()) {
      EXPECT_TRUE(deliveries.empty());
      continue;
    }
    ASSERT_EQ(deliveries.size(), 1u) << "one message for all recipients";
    EXPECT_EQ(Sorted(deliveries[0].to), Sorted(expected));
    const auto& action = std::get<net::ActionDelivered>(deliveries[0].message);
    // Ana is actor 1 and Bo is actor 2; no row sends from Cy, so two values are enough.
    EXPECT_EQ(action.sender, sender == ana ? 1 : 2);
    EXPECT_EQ(action.view, 77u);
    EXPECT_EQ(action.name, "RPC_VisitCity");
    EXPECT_EQ(action.args, (net::ActionArgs{int32_t{4}, std::string("Jakarta")}));
    EXPECT_FALSE(action.replayed);
    EXPECT_TRUE(output.refusals.empty());
  }
}

// Actions, scene switches and created objects draw from one counter, so seven sends of three kinds
// become #1 to #7.
TEST_F(RoomStreamTest, TheRoomNumbersItsStreamAndForwardsItInReceiveOrder) {
  Act(bo, ActionTarget::AllViaServer, "RPC_BuildLane");
  Act(cy, ActionTarget::AllViaServer, "RPC_VisitCity");
  Act(bo, ActionTarget::All, "RPC_YellowPlus");
  Send(ana, net::LoadScene{2});
  Send(cy, net::CreateObject{CreatedView(3, 1), "Prefabs/Pawn", 1, 2, 0});
  Act(bo, ActionTarget::OthersBuffered, "RPC_GetRandomizedRoleList");
  Act(ana, ActionTarget::AllViaServer, "RPC_Hospital");

  // One Deliver call per item, in the order the room received them; an item its sender ran itself
  // goes back to the sender as its number only.
  Lines items;
  // The seven items make ten deliveries: #3, #4 and #5 were run by their own senders and add a
  // Sequenced each. #6 adds none, since OthersBuffered is not run by its sender.
  for (const auto& delivery : output.deliveries) items.push_back(Describe(delivery.message));
  EXPECT_EQ(items, (Lines{"#1 RPC_BuildLane from 2", "#2 RPC_VisitCity from 3", "#3 RPC_YellowPlus from 2",
                          "Sequenced #3", "#4 scene 2 from 1", "Sequenced #4", "#5 created Prefabs/Pawn by 3",
                          "Sequenced #5", "#6 RPC_GetRandomizedRoleList from 2", "#7 RPC_Hospital from 1"}));
  // Every peer sees the common order, its own relayed actions included.
  EXPECT_EQ(output.Heard(bo),
            (Lines{"#1 RPC_BuildLane from 2", "#2 RPC_VisitCity from 3", "Sequenced #3", "#4 scene 2 from 1",
                   "#5 created Prefabs/Pawn by 3", "#7 RPC_Hospital from 1"}));
  // Cy hears #6, while Bo's list above jumps from #5 to #7. A gap in the numbers is therefore
  // normal for a peer and does not mean a lost item.
  EXPECT_EQ(output.Heard(cy),
            (Lines{"#1 RPC_BuildLane from 2", "#2 RPC_VisitCity from 3", "#3 RPC_YellowPlus from 2",
                   "#4 scene 2 from 1", "Sequenced #5", "#6 RPC_GetRandomizedRoleList from 2",
                   "#7 RPC_Hospital from 1"}));
  EXPECT_TRUE(output.To(dee).empty());
}

// Order must hold per sender even when its actions take different delivery paths, so Bo cycles
// through five groups while Cy's actions fall in between.
TEST_F(RoomStreamTest, OneSendersActionsKeepTheirOrderWhateverTheirGroup) {
  // Each of these groups includes Ana when Bo sends, because she is the master. A group that left
  // her out would make the comparison of names below fail.
  const std::vector<ActionTarget> targets = {ActionTarget::All, ActionTarget::Master,
                                             ActionTarget::AllBuffered, ActionTarget::AllViaServer,
                                             ActionTarget::OthersBuffered};
  for (int i = 0; i < 20; ++i) {
    Act(bo, targets[i % targets.size()], "RPC_" + std::to_string(i));
    if (i % 3 == 0) Act(cy, ActionTarget::All, "RPC_cy");
  }
  Lines fromBo;
  uint64_t lastSequence = 0;
  // The numbers must rise strictly over both senders, while the names are collected for Bo alone
  // (actor 2). Cy's seven actions, at i = 0, 3, up to 18, thus test the shared counter without
  // disturbing the expected list.
  for (const auto& action : output.Of<net::ActionDelivered>(ana)) {
    EXPECT_GT(action.sequence, lastSequence);
    lastSequence = action.sequence;
    if (action.sender == 2) fromBo.push_back(action.name);
  }
  Lines sent;
  for (int i = 0; i < 20; ++i) sent.push_back("RPC_" + std::to_string(i));
  EXPECT_EQ(fromBo, sent);
}

// Of the eight items sent before Eve comes, #3 (All), #4 (AllViaServer) and #5 (Master) are not
// retained and must be missing from her replay.
TEST_F(RoomStreamTest, AJoinerGetsTheRoomThenTheRetainedLogInOrderThenLiveTraffic) {
  Act(ana, ActionTarget::AllBuffered, "RPC_SyncAllPlayer");
  Act(ana, ActionTarget::OthersBuffered, "RPC_GetRandomizedRoleList");
  Act(bo, ActionTarget::All, "RPC_YellowPlus");
  Act(bo, ActionTarget::AllViaServer, "RPC_VisitCity");
  Act(bo, ActionTarget::Master, "RPC_LoadedGameScene");
  Send(ana, net::LoadScene{1});
  Send(bo, net::CreateObject{CreatedView(2, 1), "Prefabs/Pawn", 0, 0, 0});
  Act(cy, ActionTarget::AllBuffered, "RPC_EndSetup");

  // Eve becomes actor 5 because Dee's inactive seat still holds 4.
  const ConnectionId eve = Join("north", "Eve");
  Act(bo, ActionTarget::All, "RPC_EndTurn");
  // CaughtUp carries the room's latest number, and live traffic goes on from there: #9 arrives
  // without the replayed mark.
  EXPECT_EQ(output.Heard(eve),
            (Lines{"Welcome eu", "Joined as 5 master 1", "#1 RPC_SyncAllPlayer from 1 replayed",
                   "#2 RPC_GetRandomizedRoleList from 1 replayed", "#6 scene 1 from 1 replayed",
                   "#7 created Prefabs/Pawn by 2 replayed", "#8 RPC_EndSetup from 3 replayed", "CaughtUp #8",
                   "#9 RPC_EndTurn from 2"}));
}

// Three items are retained, #1 by Ana and #2 and #3 by Bo. Which of them come back depends on
// whether the rejoin gives a resume point, not on the seat alone.
TEST_F(RoomStreamTest, AResumingSeatSkipsWhatItSentToTheOthersAndAFreshPageOfItGetsEverything) {
  Act(ana, ActionTarget::OthersBuffered, "RPC_GetRandomizedRoleList");
  Act(bo, ActionTarget::OthersBuffered, "RPC_GetRandomizedInfectionList");
  Act(bo, ActionTarget::AllBuffered, "RPC_SetupDeck");
  core->Drop(bo, now);
  // Zero is a real resume point, "nothing numbered seen yet", and not the same as leaving it out.
  // Bo's own #2 and #3 are skipped although they lie after it.
  const ConnectionId resumed = Rejoin(bo, 0);
  EXPECT_EQ(output.Heard(resumed),
            (Lines{"Welcome eu", "Joined as 2 master 1 rejoined",
                   "#1 RPC_GetRandomizedRoleList from 1 replayed", "CaughtUp #3"}));
  // The seat must be inactive again before the next Rejoin, or that would take it over from a live
  // connection.
  core->Drop(resumed, now);
  // A fresh page of Bo's lost the order it sent the others too: without it, its order would be a
  // shuffle of its own.
  const ConnectionId fresh = Rejoin(bo);
  EXPECT_EQ(output.Heard(fresh),
            (Lines{"Welcome eu", "Joined as 2 master 1 rejoined", "#1 RPC_GetRandomizedRoleList from 1 replayed",
                   "#2 RPC_GetRandomizedInfectionList from 2 replayed", "#3 RPC_SetupDeck from 2 replayed",
                   "CaughtUp #3"}));
  // Dee sent nothing and gets all three.
  const ConnectionId deeBack = Rejoin(dee);
  // ActionsTo marks a replayed action with an asterisk; live ones carry the bare name.
  EXPECT_EQ(ActionsTo(deeBack),
            (Lines{"*RPC_GetRandomizedRoleList", "*RPC_GetRandomizedInfectionList", "*RPC_SetupDeck"}));
}

// A refused switch takes no number and reaches nobody, which is why Ana's own switch is still #1
// afterwards.
TEST_F(RoomStreamTest, OnlyTheMasterSwitchesTheRoomsScene) {
  Send(bo, net::LoadScene{1});
  EXPECT_EQ(RefusedCodes(bo), (std::vector{ErrorCode::NotMaster}));
  EXPECT_TRUE(output.Heard(ana).empty());
  EXPECT_TRUE(output.Heard(cy).empty());

  Send(ana, net::LoadScene{1});
  EXPECT_EQ(output.Heard(bo).back(), "#1 scene 1 from 1");
  EXPECT_EQ(output.Heard(ana), Lines{"Sequenced #1"}) << "the master loads it itself and only learns its number";
}

// The first identity belongs to actor 1 and the second, 12, does not carry Bo's number 2 either.
// The third is Bo's own, so its refusal can come from nothing but the 1025 letters of the prefab
// name.
TEST_F(RoomStreamTest, AnObjectMayOnlyBeCreatedOnAnIdentityOfTheSendersOwn) {
  Send(bo, net::CreateObject{CreatedView(1, 1), "Prefabs/Pawn", 0, 0, 0});
  Send(bo, net::CreateObject{12, "Prefabs/Pawn", 0, 0, 0});
  Send(bo, net::CreateObject{CreatedView(2, 1), std::string(1025, 'p'), 0, 0, 0});
  EXPECT_EQ(RefusedCodes(bo),
            (std::vector{ErrorCode::InvalidArgument, ErrorCode::InvalidArgument, ErrorCode::TextTooLong}));
  EXPECT_TRUE(output.Heard(ana).empty());

  // 1.5 and -2 are exact in a float, so the coordinates can be compared for equality after the
  // trip. Bo made the object itself and gets no ObjectCreated back.
  Send(bo, net::CreateObject{CreatedView(2, 1), "Prefabs/Pawn", 1.5f, -2, 0});
  const auto created = output.Of<net::ObjectCreated>(ana);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].view, CreatedView(2, 1));
  EXPECT_EQ(created[0].x, 1.5f);
  EXPECT_EQ(created[0].y, -2.f);
  EXPECT_TRUE(output.Of<net::ObjectCreated>(bo).empty());
}

// Log entries go by the object they act on, not by who sent them. With Bo gone, #1 (his pawn) and
// #3 (Ana's action on it) are dropped, while his own #4 on view 5 and #5 on Cy's pawn remain.
TEST_F(RoomStreamTest, APlayerGoneForGoodTakesItsObjectsAndTheirLogEntriesAlong) {
  Send(bo, net::CreateObject{CreatedView(2, 1), "Prefabs/Pawn", 0, 0, 0});
  Send(cy, net::CreateObject{CreatedView(3, 1), "Prefabs/Pawn", 0, 0, 0});
  Act(ana, ActionTarget::AllBuffered, "RPC_OnBosPawn", {}, CreatedView(2, 1));
  Act(bo, ActionTarget::AllBuffered, "RPC_SetupDeck", {}, 5);
  Act(bo, ActionTarget::AllBuffered, "RPC_OnCysPawn", {}, CreatedView(3, 1));
  output.Clear();

  // Leaving without asking for an inactive seat ends it at once, even though the room's
  // time-to-live would have kept it.
  Send(bo, net::LeaveRoom{});
  EXPECT_EQ(output.Heard(ana), (Lines{"PlayerLeft 2", "#6 destroyed objects of 2"}));
  EXPECT_EQ(output.Heard(cy), output.Heard(ana));

  // Bo's setup on a scene object stays: a newcomer still needs it.
  const ConnectionId eve = Join("north", "Eve");
  // The surviving entries keep their old numbers. The destruction is numbered too, as #6, and a
  // newcomer is given it as well.
  EXPECT_EQ(output.Heard(eve),
            (Lines{"Welcome eu", "Joined as 5 master 1", "#2 created Prefabs/Pawn by 3 replayed",
                   "#4 RPC_SetupDeck from 2 replayed", "#5 RPC_OnCysPawn from 2 replayed",
                   "#6 destroyed objects of 2", "CaughtUp #6"}));
}

// Rejoining and dropping again starts Bo's 180 seconds afresh from the second drop. The test clock
// has not moved since setup, so Dee's seat runs out at the same moment.
TEST_F(RoomStreamTest, AnExpiredSeatTakesItsObjectsAlongAndAnInactiveOneKeepsThem) {
  core->Drop(bo, now);
  const ConnectionId back = Rejoin(bo);
  Send(back, net::CreateObject{CreatedView(2, 1), "Prefabs/Pawn", 0, 0, 0});
  core->Drop(back, now);
  // Removes the notice that Bo went inactive, so that silence at 179 seconds can be checked.
  output.Clear();
  Advance(179s);
  core->Tick(now);
  EXPECT_TRUE(output.Heard(ana).empty());
  Advance(1s);
  core->Tick(now);
  // Dee's departure brings no destruction notice because Dee created nothing.
  EXPECT_EQ(output.Heard(ana), (Lines{"PlayerLeft 2", "#2 destroyed objects of 2", "PlayerLeft 4"}));
}

// Each row breaks one limit by one: 65 letters in a name, 1025 in a text argument, 8 arguments.
// The sender must hear a single refusal and the others nothing.
TEST_F(RoomStreamTest, OverlongOrOversizedActionsAreRefusedAndReachNobody) {
  struct Case {
    const char* what;
    net::SendAction action;
    ErrorCode code;
  };
  const std::vector<Case> cases = {
      {"name too long", {1, std::string(65, 'R'), ActionTarget::All, {}}, ErrorCode::TextTooLong},
      {"text argument too long",
       {1, "RPC_SyncAllTime", ActionTarget::All, {std::string(1025, 't')}},
       ErrorCode::TextTooLong},
      {"too many arguments",
       {1, "RPC_VisitCity", ActionTarget::AllViaServer, net::ActionArgs(8, int32_t{1})},
       ErrorCode::InvalidArgument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    output.Clear();
    Send(bo, c.action);
    EXPECT_EQ(output.Heard(bo), (Lines{"Refused " + std::to_string(static_cast<int>(c.code))}));
    EXPECT_TRUE(output.Heard(ana).empty());
    EXPECT_EQ(output.refusals.size(), 1u);
  }
  // At the limits everything goes through.
  output.Clear();
  // One action sits on all three limits together: a name of 64, a text of 1024, and seven
  // arguments counting the text and six numbers.
  Send(bo, net::SendAction{
               1, std::string(64, 'R'), ActionTarget::All, {std::string(1024, 't'), 1, 2, 3, 4, 5, 6}});
  EXPECT_EQ(output.Of<net::ActionDelivered>(ana).size(), 1u);
  EXPECT_TRUE(output.refusals.empty());
}

// Uses the plain fixture, since Bo has said hello but entered no room. Leaving is an operation
// with an answer of its own, so it fails where the other four are refused; the core records a
// refusal for all five.
TEST_F(RoomServiceCoreTest, RoomMessagesOutsideARoomAreRefusedAsNotInRoom) {
  const ConnectionId id = Hello("Bo");
  Send(id, net::SendAction{1, "RPC_EndTurn", ActionTarget::All, {}});
  Send(id, net::LoadScene{1});
  Send(id, net::CreateObject{CreatedView(1, 1), "Prefabs/Pawn", 0, 0, 0});
  Send(id, net::SetRoomOptions{.open = false});
  Send(id, net::LeaveRoom{});
  EXPECT_EQ(output.Heard(id),
            (Lines{"Welcome eu", "Refused 9", "Refused 9", "Refused 9", "Refused 9", "Failed 9"}));
  EXPECT_EQ(output.refusals.size(), 5u);
}

// The limit of two is used up by #1 and #2. A further buffered action, a scene switch and a new
// object all need a place in the log and are refused, while RPC_D needs none and passes as #3, so
// the refused items used up no numbers.
TEST_F(RoomServiceCoreTest, AFullLogRefusesNewRetainedItemsWhileOtherTrafficFlows) {
  ServiceLimits limits;
  limits.maxRetainedPerRoom = 2;
  Restart(limits);
  const ConnectionId ana = Create("north");
  const ConnectionId bo = Join("north");
  Act(ana, ActionTarget::AllBuffered, "RPC_A");
  Act(ana, ActionTarget::OthersBuffered, "RPC_B");
  Act(ana, ActionTarget::AllBuffered, "RPC_C");
  Send(ana, net::LoadScene{1});
  Send(ana, net::CreateObject{CreatedView(1, 1), "Prefabs/Pawn", 0, 0, 0});
  Act(ana, ActionTarget::All, "RPC_D");
  EXPECT_EQ(RefusedCodes(ana), (std::vector{ErrorCode::RetainedLogFull, ErrorCode::RetainedLogFull,
                                            ErrorCode::RetainedLogFull}));
  EXPECT_EQ(output.Heard(bo), (Lines{"Welcome eu", "Joined as 2 master 1", "CaughtUp #0", "#1 RPC_A from 1",
                                     "#2 RPC_B from 1", "#3 RPC_D from 1"}));
}

// The test clock stands still during each burst, so the token counts are exact. The hello and the
// join take two of Bo's ten, eight of the twenty actions pass, and twelve are refused.
TEST_F(RoomServiceCoreTest, AFloodingSenderIsHeldBackWhileOthersCarryOn) {
  ServiceLimits limits;
  limits.messagesPerSecond = 10;
  limits.messageBurst = 10;
  Restart(limits);
  const ConnectionId ana = Create("north");
  const ConnectionId bo = Join("north");  // hello and join: 8 tokens left
  for (int i = 0; i < 20; ++i) Act(bo, ActionTarget::AllViaServer, "RPC_VisitCity");
  EXPECT_EQ(ActionsTo(ana).size(), 8u);
  EXPECT_EQ(ActionsTo(bo).size(), 8u);
  EXPECT_EQ(RefusedCodes(bo), (std::vector{ErrorCode::RateLimited})) << "told once a second";
  // Each of the twelve is recorded for the server, though the sender was told about one.
  EXPECT_EQ(
      std::count_if(output.refusals.begin(), output.refusals.end(),
                    [&](const auto& r) { return r.connection == bo && r.code == ErrorCode::RateLimited; }),
      12);

  // Tokens belong to a connection: Ana can still send, and Bo, with none left, can still receive.
  Act(ana, ActionTarget::All, "RPC_EndTurn");
  EXPECT_EQ(ActionsTo(bo).back(), "RPC_EndTurn");

  // Half a second at ten a second gives back five, so five of six pass, 8 + 5 = 13. The sixth is
  // refused without a message, since a full second has not gone by since Bo was last told.
  Advance(500ms);  // five tokens back
  for (int i = 0; i < 6; ++i) Act(bo, ActionTarget::All, "RPC_YellowPlus");
  EXPECT_EQ(ActionsTo(ana).size(), 13u);
  EXPECT_EQ(RefusedCodes(bo).size(), 1u);
  Advance(500ms);
  for (int i = 0; i < 6; ++i) Act(bo, ActionTarget::All, "RPC_YellowPlus");
  EXPECT_EQ(ActionsTo(ana).size(), 18u);
  EXPECT_EQ(RefusedCodes(bo).size(), 2u) << "a second later it is told again";
}


// Bo resumes after #2. Of the later items #3 and #4 are his own and #6 was not retained, which
// leaves #5; CaughtUp still names #6 as the room's latest.
TEST_F(RoomStreamTest, AResumingPeerGetsTheKeptItemsAfterItsLastOneButNoneItRanItself) {
  Act(ana, ActionTarget::AllBuffered, "RPC_Setup");                         // #1
  Act(bo, ActionTarget::AllViaServerBuffered, "RPC_YellowPlus");            // #2
  Send(bo, net::CreateObject{CreatedView(2, 1), "Prefabs/Pawn", 0, 0, 0});  // #3
  Act(bo, ActionTarget::AllBuffered, "RPC_Mine");                           // #4
  Act(cy, ActionTarget::AllViaServerBuffered, "RPC_EndTurn");               // #5
  Act(ana, ActionTarget::All, "RPC_Unkept");                                // #6
  core->Drop(bo, now);

  const ConnectionId resumed = Rejoin(bo, 2);
  EXPECT_EQ(output.Heard(resumed), (Lines{"Welcome eu", "Joined as 2 master 1 rejoined",
                                          "#5 RPC_EndTurn from 3 replayed", "CaughtUp #6"}));
  core->Drop(resumed, now);

  // A fresh table needs everything kept, its own items too.
  const ConnectionId fresh = Rejoin(bo);
  EXPECT_EQ(output.Heard(fresh),
            (Lines{"Welcome eu", "Joined as 2 master 1 rejoined", "#1 RPC_Setup from 1 replayed",
                   "#2 RPC_YellowPlus from 2 replayed", "#3 created Prefabs/Pawn by 2 replayed",
                   "#4 RPC_Mine from 2 replayed", "#5 RPC_EndTurn from 3 replayed", "CaughtUp #6"}));
  core->Drop(fresh, now);

  // The room has numbered six items, so a resume point of 7 cannot come from this room's stream.
  const ConnectionId ahead = Rejoin(bo, 7);
  EXPECT_EQ(LastFailure(ahead)->code, ErrorCode::InvalidArgument) << "an item the room never numbered";
}

// A full byte budget behaves differently from a full retained log: old history is given up instead
// of new actions being refused. The price is paid by a rejoin or join that needs the part no
// longer held.
TEST_F(RoomServiceCoreTest, AHistoryPastItsBudgetKeepsPlayingAndRefusesOnlyFreshTables) {
  ServiceLimits limits;
  limits.maxTableHistoryBytesPerRoom = 1000;
  Restart(limits);
  const ConnectionId ana = Create("north", {.playerTtlMs = 180000});
  const ConnectionId bo = Join("north");
  for (int i = 0; i < 40; ++i) Act(ana, ActionTarget::AllViaServerBuffered, "RPC_YellowPlus", {i});
  EXPECT_EQ(output.Of<net::ActionDelivered>(bo).size(), 40u) << "the room plays on";
  // The history is cut back, not emptied: some items remain within the 1000 bytes, and the room is
  // counted as trimmed.
  const CoreStats stats = core->Stats();
  EXPECT_GT(stats.tableHistoryItems, 0u);
  EXPECT_LE(stats.tableHistoryBytes, 1000u);
  EXPECT_EQ(stats.roomsWithTrimmedHistory, 1u);

  const ConnectionId eve = Hello("Eve");
  Send(eve, net::JoinRoom{"north"});
  ASSERT_TRUE(LastFailure(eve));
  EXPECT_EQ(LastFailure(eve)->code, ErrorCode::TableHistoryIncomplete);
  EXPECT_NE(LastFailure(eve)->message.find("north"), std::string::npos);

  // Bo still holds its table up to item 39 and only needs the last one.
  core->Drop(bo, now);
  const ConnectionId back = Hello("Bo", KeyOf(bo));
  Send(back, net::RejoinRoom{"north", 39});
  EXPECT_EQ(output.Heard(back),
            (Lines{"Welcome eu", "Joined as 2 master 1 rejoined", "#40 RPC_YellowPlus from 1 replayed", "CaughtUp #40"}));
  core->Drop(back, now);
  const ConnectionId reloaded = Hello("Bo", KeyOf(bo));
  // The same seat without a resume point needs everything from #1, which is no longer complete, so
  // it is turned away like Eve.
  Send(reloaded, net::RejoinRoom{"north"});
  EXPECT_EQ(LastFailure(reloaded)->code, ErrorCode::TableHistoryIncomplete);
}

// The role follows the lowest active actor, so a returning player with a lower number takes it
// from the present master. Both Bo and the returning connection are told.
TEST_F(RoomStreamTest, TheMasterRoleGoesBackToTheLowestActorWhenItReturns) {
  core->Drop(ana, now);
  EXPECT_EQ(output.Heard<net::MasterChanged>(bo), Lines{"MasterChanged 2"});
  output.Clear();
  const ConnectionId back = Rejoin(ana);
  EXPECT_EQ(output.Heard<net::MasterChanged>(bo), Lines{"MasterChanged 1"});
  EXPECT_EQ(output.Heard<net::MasterChanged>(back), Lines{"MasterChanged 1"});
}

// Bo and Cy already disagree on item 1 before the master reports. Ana's digest matches Bo's and
// leaves actor 3 as the odd one out, so three reports still give one message to the room and one
// notice.
TEST_F(RoomStreamTest, DigestsThatDifferForOneItemAreToldToTheRoomAndLoggedOnce) {
  Act(ana, ActionTarget::AllViaServerBuffered, "RPC_YellowPlus");
  Send(bo, net::ReportTableDigest{1, "aaaa"});
  Send(cy, net::ReportTableDigest{1, "bbbb"});
  Send(ana, net::ReportTableDigest{1, "aaaa"});
  EXPECT_EQ(output.Heard<net::TablesDiffer>(ana), (Lines{"TablesDiffer #1 3"}))
      << "told once for the item, and the master's digest agrees on who differs";
  EXPECT_EQ(output.notices.size(), 1u);
  EXPECT_NE(output.notices[0].find("actors 3"), std::string::npos);

  // Cy's agreeing digest is accepted silently. Item 9 was never numbered and a digest of 65
  // letters is too long, so those two are refused, and none of the three adds a notice.
  Send(cy, net::ReportTableDigest{1, "aaaa"});
  Send(cy, net::ReportTableDigest{9, "aaaa"});
  Send(bo, net::ReportTableDigest{1, std::string(65, 'x')});
  EXPECT_EQ(output.Heard<net::TablesDiffer>(ana).size(), 1u) << "agreeing again is no news";
  EXPECT_EQ(RefusedCodes(cy), std::vector{ErrorCode::InvalidArgument});
  EXPECT_EQ(RefusedCodes(bo), std::vector{ErrorCode::TextTooLong});
  EXPECT_EQ(output.notices.size(), 1u);
}

}  // namespace
}  // namespace wabah::server::testing
