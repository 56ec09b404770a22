// Room-wide actions between several peers: who runs each delivery group and when, the ordering
// the game relies on, retention for late joiners, and what happens to actions nobody can run.

#include <gtest/gtest.h>

#include <algorithm>

#include "net/room_client.h"
#include "net_test_scene.h"

namespace wabah::nettest {
namespace {

using harness::Peer;
using net::ActionTarget;
using Lines = std::vector<std::string>;

class ActionDeliveryTest : public NetTest {
 protected:
  // Actions the peer has handed to the service so far.
  size_t SentActions(Peer& peer) {
    // The list holds client messages of every kind, so only the actions are counted. The count is
    // a running total; compare it before and after a send to judge one send.
    const auto& sent = harness.Network().SentBy(peer.Name());
    return std::count_if(sent.begin(), sent.end(),
                         [](const net::ClientMessage& m) { return std::holds_alternative<net::SendAction>(m); });
  }
};

TEST_F(ActionDeliveryTest, EachGroupRunsOnItsPeersAndOnTheSenderAtItsMoment) {
  struct Case {
    ActionTarget target;
    int sender;  // 0 is the master
    // All and AllBuffered run on the sender inside Send. AllViaServer waits for the room's copy,
    // OthersBuffered skips the sender, and Master runs at once only when the sender is the master.
    bool senderRunsDuringSend;
    std::vector<bool> runsAfterDelivery;  // per peer: master, Budi, Citra
  };
  const Case cases[] = {
      {ActionTarget::All, 1, true, {true, true, true}},
      {ActionTarget::AllBuffered, 1, true, {true, true, true}},
      {ActionTarget::OthersBuffered, 1, false, {true, false, true}},
      {ActionTarget::AllViaServer, 1, false, {true, true, true}},
      {ActionTarget::Master, 1, false, {true, false, false}},
      {ActionTarget::Master, 0, true, {true, false, false}},
  };
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  // A new number for each case keeps a late or repeated run of an earlier action from passing for
  // this one.
  int n = 0;
  for (const Case& c : cases) {
    const std::string ran = "ran Controller.RPC_Step " + std::to_string(++n);
    const std::string label = std::string(net::ActionTargetName(c.target)) + " from " + peers[c.sender]->Name();
    Peer& sender = *peers[c.sender];

    const size_t sentBefore = SentActions(sender);
    Send(sender, kControllerView, "RPC_Step", c.target, n);
    // Nothing has been delivered yet, so a line found here can only come from the send itself.
    EXPECT_EQ(Runs(sender), c.senderRunsDuringSend ? Lines{ran} : Lines{}) << label;

    harness.Settle();
    // The master's own Master action has nowhere to go.
    const bool masterToItself = c.target == ActionTarget::Master && c.sender == 0;
    // One message goes out however many peers will run the action; reaching each of them is the
    // service's work.
    EXPECT_EQ(SentActions(sender) - sentBefore, masterToItself ? 0u : 1u) << label;
    for (size_t i = 0; i < peers.size(); ++i) {
      EXPECT_EQ(Runs(*peers[i]), c.runsAfterDelivery[i] ? Lines{ran} : Lines{}) << label << " on " << peers[i]->Name();
      peers[i]->ClearLog();
    }
  }
}

TEST_F(ActionDeliveryTest, OneSendersActionsKeepTheirOrderWhateverTheirGroups) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  Peer& budi = *peers[1];
  const ActionTarget targets[] = {ActionTarget::All,          ActionTarget::AllViaServer, ActionTarget::AllBuffered,
                                  ActionTarget::Master,       ActionTarget::OthersBuffered, ActionTarget::AllViaServer,
                                  ActionTarget::All};
  // All seven leave before anything is delivered, so no returning action can slip in among Budi's
  // local runs. Budi runs neither 4, meant for the master, nor 5, meant for the others.
  for (int i = 0; i < 7; ++i) Send(budi, kControllerView, "RPC_Step", targets[i], i + 1);
  harness.Settle();

  auto steps = [](std::initializer_list<int> numbers) {
    Lines lines;
    for (int n : numbers) lines.push_back("ran Controller.RPC_Step " + std::to_string(n));
    return lines;
  };
  EXPECT_EQ(Runs(*peers[0]), steps({1, 2, 3, 4, 5, 6, 7}));  // the master gets the Master action too
  // Number 4 is absent because it was sent to the master alone; the gap must not disturb the order
  // of the rest.
  EXPECT_EQ(Runs(*peers[2]), steps({1, 2, 3, 5, 6, 7}));
  // The sender ran its own All/AllBuffered inside the sends, and its AllViaServer on return.
  EXPECT_EQ(Runs(budi), steps({1, 3, 7, 2, 6}));
}

TEST_F(ActionDeliveryTest, ConcurrentViaServerActionsRunInTheServiceOrderOnEveryPeer) {
  for (bool anaReachesTheServiceFirst : {true, false}) {
    // Hides the fixture's harness, so that each order of arrival starts with a new service, new
    // peers and an empty room "R".
    harness::RoomHarness harness(BuildTestWorld);
    Peer& ana = harness.AddPeer("Ana");
    ASSERT_TRUE(harness.CreateRoom(ana, "R"));
    Peer& budi = harness.AddPeer("Budi");
    ASSERT_TRUE(harness.Join(budi, "R"));
    Peer& citra = harness.AddPeer("Citra");
    ASSERT_TRUE(harness.Join(citra, "R"));
    // Runs also returns "built scene" lines, so those left from setting up the peers must go
    // before whole logs are compared.
    for (Peer* peer : harness.Peers()) peer->ClearLog();

    // Both move a pawn at the same moment; neither message has reached the service yet.
    harness.HoldOutbound(ana);
    harness.HoldOutbound(budi);
    ana.Room().Send(*Identity(ana, kControllerView), "RPC_Text", ActionTarget::AllViaServer, "Ana");
    budi.Room().Send(*Identity(budi, kControllerView), "RPC_Text", ActionTarget::AllViaServer, "Budi");
    EXPECT_EQ(Runs(ana), Lines{});
    EXPECT_EQ(Runs(budi), Lines{});
    if (anaReachesTheServiceFirst) {
      // The order of these releases decides the order in which the service takes the two actions,
      // and all three peers must follow it, Citra included, who sent neither.
      harness.ReleaseOutbound(ana);
      harness.ReleaseOutbound(budi);
    } else {
      harness.ReleaseOutbound(budi);
      harness.ReleaseOutbound(ana);
    }
    harness.Settle();

    const Lines anaFirst{"ran Controller.RPC_Text Ana", "ran Controller.RPC_Text Budi"};
    const Lines budiFirst{"ran Controller.RPC_Text Budi", "ran Controller.RPC_Text Ana"};
    for (Peer* peer : harness.Peers()) {
      EXPECT_EQ(Runs(*peer), anaReachesTheServiceFirst ? anaFirst : budiFirst) << peer->Name();
    }
  }
}

TEST_F(ActionDeliveryTest, TwoPeersAddingACubeAtOnceBothSeeBothCubes) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  // The board view exists only in the game scene. BuildTestWorld turns scene syncing on, so the
  // master's load takes the other peers along, and Settle must finish that before anyone sends on
  // the view.
  peers[0]->Room().LoadLevel(kGameScene);
  harness.Settle();
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];

  harness.HoldOutbound(ana);
  harness.HoldOutbound(budi);
  Send(ana, kBoardView, "RPC_YellowPlus", ActionTarget::All, 7);
  // Code right after the send already sees the handler's effect.
  EXPECT_EQ(ComponentOn<Counter>(ana, kBoardView)->cubes, 1);
  Send(budi, kBoardView, "RPC_YellowPlus", ActionTarget::All, 7);
  // Still 1 and not 2: Ana's cube is held back, so Budi sees only the effect of its own send.
  EXPECT_EQ(ComponentOn<Counter>(budi, kBoardView)->cubes, 1);
  harness.ReleaseOutbound(budi);
  harness.ReleaseOutbound(ana);
  harness.Settle();

  // One local run and one delivered run make 2 on the senders. A 3 would mean that a sender ran
  // its own All action again when the room passed it on.
  for (Peer* peer : peers) EXPECT_EQ(ComponentOn<Counter>(*peer, kBoardView)->cubes, 2) << peer->Name();
}

TEST_F(ActionDeliveryTest, ALateJoinerRunsTheRetainedActionsInSendOrderBeforeAnythingNewer) {
  auto peers = RoomOf({"Ana", "Budi"});
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  // Settled after each, so the service receives them in this order.
  Send(ana, kControllerView, "RPC_Step", ActionTarget::AllBuffered, 1);
  harness.Settle();
  Send(budi, kControllerView, "RPC_Step", ActionTarget::OthersBuffered, 2);
  harness.Settle();
  Send(ana, kControllerView, "RPC_Step", ActionTarget::All, 3);  // not retained
  Send(ana, kControllerView, "RPC_Step", ActionTarget::OthersBuffered, 4);
  harness.Settle();
  Send(budi, kControllerView, "RPC_Pair", ActionTarget::AllBuffered, 5, "Budi");
  harness.Settle();

  // Citra's join reaches the service; what it sends back waits, and live traffic queues behind.
  Peer& citra = harness.AddPeer("Citra");
  // Drops what was written while Citra's world was built; a "built scene 0" line would otherwise
  // stand before the actions in Runs.
  citra.ClearLog();
  harness.HoldInbound(citra);
  ASSERT_TRUE(citra.Room().JoinRoom("R"));
  harness.Settle();
  // Sent once the join has reached the service. Neither group is retained, so Citra can get 6 and
  // 7 only as live traffic, queued behind the retained actions.
  Send(ana, kControllerView, "RPC_Step", ActionTarget::All, 6);
  Send(budi, kControllerView, "RPC_Step", ActionTarget::AllViaServer, 7);
  harness.Settle();
  harness.ReleaseInbound(citra);
  harness.Settle();

  // Retained are 1, 2, 4 and 5, from both buffered groups and both senders. Number 3 went to All
  // before Citra joined, so it is gone for a late joiner.
  EXPECT_EQ(Runs(citra), (Lines{"ran Controller.RPC_Step 1", "ran Controller.RPC_Step 2", "ran Controller.RPC_Step 4",
                                "ran Controller.RPC_Pair 5 Budi", "ran Controller.RPC_Step 6",
                                "ran Controller.RPC_Step 7"}));
}

TEST_F(ActionDeliveryTest, OthersBufferedNeverRunsOnItsSenderAndARejoinAfterADropRunsNothingTwice) {
  // The time-to-live keeps Budi's seat through the drop; the rejoin further down needs a seat to
  // return to.
  auto peers = RoomOf({"Ana", "Budi"}, PlayerTtl(60000));
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  Send(ana, kControllerView, "RPC_Step", ActionTarget::OthersBuffered, 1);
  Send(budi, kControllerView, "RPC_Step", ActionTarget::OthersBuffered, 2);
  Send(budi, kControllerView, "RPC_Step", ActionTarget::AllBuffered, 3);
  harness.Settle();
  // The 3 ran inside Budi's send and the 1 came with the delivery. Budi's own 2 must not appear,
  // even though the room retains it.
  EXPECT_EQ(Runs(budi), (Lines{"ran Controller.RPC_Step 3", "ran Controller.RPC_Step 1"}));

  harness.Drop(budi);
  // Cleared between drop and rejoin, so an empty log afterwards shows that none of the retained 1,
  // 2 and 3 ran again.
  budi.ClearLog();
  ASSERT_TRUE(harness.Reconnect(budi));
  ASSERT_TRUE(harness.Rejoin(budi, "R"));

  // Budi kept its table through the drop: the room resumes it after what it had applied.
  EXPECT_EQ(Runs(budi), Lines{});
  EXPECT_EQ(Runs(ana), (Lines{"ran Controller.RPC_Step 2", "ran Controller.RPC_Step 3"}));
}

TEST_F(ActionDeliveryTest, TheIdentityAndTheNameTogetherPickTheHandler) {
  auto peers = RoomOf({"Ana", "Budi"});
  peers[0]->Room().LoadLevel(kGameScene);
  harness.Settle();
  Peer& budi = *peers[1];

  // Both tracks register the same action name, so only the view can tell them apart. The second
  // send repeats the check the other way round.
  Send(budi, kOutbreakView, "RPC_ChangeLevel", ActionTarget::All, 3);
  harness.Settle();
  for (Peer* peer : peers) {
    EXPECT_EQ(ComponentOn<Level>(*peer, kOutbreakView)->level, 3) << peer->Name();
    EXPECT_EQ(ComponentOn<Level>(*peer, kRateView)->level, 0) << peer->Name();
  }
  Send(budi, kRateView, "RPC_ChangeLevel", ActionTarget::All, 5);
  harness.Settle();
  for (Peer* peer : peers) {
    EXPECT_EQ(ComponentOn<Level>(*peer, kOutbreakView)->level, 3) << peer->Name();
    EXPECT_EQ(ComponentOn<Level>(*peer, kRateView)->level, 5) << peer->Name();
  }

  // One name, two signatures: a draw with no argument sent on the deck is not the infection's.
  peers[0]->ClearLog();
  // The deck's handler takes an int and the infection's takes nothing. The third send has the
  // infection's signature but the deck's view, so it must be dropped and not find its way to the
  // other object.
  Send(budi, kDeckView, "RPC_DrawCard", ActionTarget::All, 2);
  Send(budi, kInfectionView, "RPC_DrawCard", ActionTarget::All);
  Send(budi, kDeckView, "RPC_DrawCard", ActionTarget::All);
  harness.Settle();
  EXPECT_EQ(Runs(*peers[0]), (Lines{"ran Deck.RPC_DrawCard 2", "ran Infection.RPC_DrawCard"}));
  EXPECT_EQ(LogLinesWith(*peers[0], "Dropped"),
            Lines{"Dropped action RPC_DrawCard on view 5: arguments do not match the handler"});
}

TEST_F(ActionDeliveryTest, AnActionNoHandlerCanTakeIsDroppedWithOneLineAndThePeerCarriesOn) {
  const std::string mismatch = "arguments do not match the handler";
  struct Case {
    const char* what;
    net::ViewId view;
    std::string name;
    net::ActionArgs args;
    std::string anaLine;
    std::string budiLine;  // the sender, which gets its AllViaServer action back
  };
  // View 99 exists on Budi alone, so one action fails for two reasons: Ana does not know the view,
  // while Budi finds the identity but no handler. An empty budiLine means that both peers write
  // the same line.
  const Case cases[] = {
      {"unknown view", 99, "RPC_Step", {int32_t{1}}, "Dropped action RPC_Step on view 99: unknown view",
       "Dropped action RPC_Step on view 99: no handler"},
      {"unknown name", kControllerView, "RPC_Nope", {}, "Dropped action RPC_Nope on view 1: no handler", ""},
      {"text for an int", kControllerView, "RPC_Step", {std::string("1")}, "Dropped action RPC_Step on view 1: " + mismatch, ""},
      {"too few arguments", kControllerView, "RPC_Pair", {int32_t{1}}, "Dropped action RPC_Pair on view 1: " + mismatch, ""},
      {"too many arguments", kControllerView, "RPC_Step", {int32_t{1}, int32_t{2}},
       "Dropped action RPC_Step on view 1: " + mismatch, ""},
  };
  auto peers = RoomOf({"Ana", "Budi"});
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  // An identity only Budi's scene has, on an object with no handlers.
  budi.App().GetScene().CreateObject("Stray").AddComponent<net::NetIdentity>(99);
  for (const Case& c : cases) {
    budi.Room().Send(*Identity(budi, c.view), c.name, ActionTarget::AllViaServer, c.args);
    // A good action right behind the bad one. It must be the only run on both peers, which shows
    // that the drop neither stopped the stream nor swallowed what followed.
    Send(budi, kControllerView, "RPC_Pair", ActionTarget::AllViaServer, 8, "after");
    harness.Settle();
    EXPECT_EQ(LogLinesWith(ana, "Dropped"), Lines{c.anaLine}) << c.what;
    EXPECT_EQ(LogLinesWith(budi, "Dropped"), Lines{c.budiLine.empty() ? c.anaLine : c.budiLine}) << c.what;
    for (Peer* peer : peers) {
      EXPECT_EQ(Runs(*peer), Lines{"ran Controller.RPC_Pair 8 after"}) << c.what << " on " << peer->Name();
      peer->ClearLog();
    }
  }
}

TEST_F(ActionDeliveryTest, AnActionSentOutsideARoomIsLostWithoutRunning) {
  Peer& ana = harness.AddPeer("Ana");
  ana.ClearLog();
  // Ana has a peer of her own but has joined no room. Even All, which runs inside the send when in
  // a room, must do nothing here, and nothing may be kept for a later room.
  Send(ana, kControllerView, "RPC_Step", ActionTarget::All, 1);
  Send(ana, kControllerView, "RPC_Step", ActionTarget::Master, 2);
  harness.Settle();

  EXPECT_EQ(Runs(ana), Lines{});
  EXPECT_EQ(SentActions(ana), 0u);
}

}  // namespace
}  // namespace wabah::nettest
