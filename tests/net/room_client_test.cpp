// The room client's connection, rooms and room facts as the game reads them, between real peers
// and the room service core.

#include "net/room_client.h"

#include <gtest/gtest.h>

#include <functional>

#include "net/wire_codec.h"
#include "net_test_scene.h"

namespace wabah::nettest {
namespace {

using harness::Peer;
using harness::RoomHarness;
using net::ActionTarget;
using Lines = std::vector<std::string>;

// Adds nothing to NetTest; it gives these tests a suite name of their own.
class RoomClientTest : public NetTest {};

TEST_F(RoomClientTest, EveryPeerSeesTheRoomAsCreatedWithPlayersInJoiningOrder) {
  net::RoomOptions options;
  options.maxPlayers = 4;
  options.properties = {{"difficulty", "hard"}};
  auto peers = RoomOf({"Ana", "Budi", "Citra"}, options);
  for (Peer* peer : peers) {
    net::RoomClient& room = peer->Room();
    EXPECT_EQ(room.RoomName(), "R");
    EXPECT_EQ(room.MaxPlayers(), 4);
    EXPECT_TRUE(room.IsRoomOpen());
    EXPECT_TRUE(room.IsRoomVisible());
    EXPECT_EQ(room.Properties(), (net::RoomProperties{{"difficulty", "hard"}}));
    // Each entry holds the actor number, the nickname and whether the player is active. Numbers
    // count up from 1 in joining order, so the creator is 1.
    EXPECT_EQ(room.Players(), (std::vector<net::Player>{{1, "Ana", true}, {2, "Budi", true}, {3, "Citra", true}}));
    EXPECT_EQ(room.MasterActor(), 1);
    EXPECT_EQ(room.Region(), "local");
  }
  EXPECT_TRUE(peers[0]->Room().IsMasterClient());
  EXPECT_FALSE(peers[1]->Room().IsMasterClient());
  EXPECT_EQ(peers[2]->Room().LocalPlayer()->nickname, "Citra");
  EXPECT_EQ(peers[2]->Room().LocalActor(), 3);
}

TEST_F(RoomClientTest, PeersAreToldWhoEntersAndLeavesAndOfNewNicknames) {
  Peer& ana = harness.AddPeer("Ana");
  ASSERT_TRUE(harness.CreateRoom(ana, "R"));
  Peer& budi = harness.AddPeer("Budi");
  ASSERT_TRUE(harness.Join(budi, "R"));
  Peer& citra = harness.AddPeer("Citra");
  ASSERT_TRUE(harness.Join(citra, "R"));
  budi.Room().SetNickname("Bee");
  harness.Settle();
  // Must be read before Budi leaves: afterwards the list has no player 2 to find. The new nickname
  // shows in the list only; the event lists below have no line for it.
  EXPECT_EQ(citra.Room().FindPlayer(2)->nickname, "Bee");
  ASSERT_TRUE(harness.Leave(budi));

  // Each peer hears only what happens after its own join, so Budi is told of Citra but not of Ana,
  // and Citra of neither arrival. A leaver hears "left room" in place of its own number.
  EXPECT_EQ(ana.Events(), (Lines{"connected", "joined R", "entered 2 Budi", "entered 3 Citra", "left 2"}));
  EXPECT_EQ(budi.Events(), (Lines{"connected", "joined R", "entered 3 Citra", "left room"}));
  EXPECT_EQ(citra.Events(), (Lines{"connected", "joined R", "left 2"}));
  EXPECT_EQ(citra.Room().Players(), (std::vector<net::Player>{{1, "Ana", true}, {3, "Citra", true}}));
  EXPECT_FALSE(budi.Room().InRoom());
  EXPECT_TRUE(budi.Room().Players().empty());
}

TEST_F(RoomClientTest, AFailedRequestTellsTheServiceCodeAndLeavesTheClientFreeToTryAgain) {
  struct Case {
    const char* what;
    // Sets up the room Ana makes, so that each refusal has just one cause, such as a limit of one
    // player for "room full".
    std::function<void(net::RoomOptions&)> anasRoom;
    // Returns whether the client accepted the request for sending; the service's answer comes
    // later, as an event.
    std::function<bool(net::RoomClient&)> request;
    std::string event;
  };
  const Case cases[] = {
      {"name taken", [](net::RoomOptions&) {}, [](net::RoomClient& c) { return c.CreateRoom("R", {}); },
       "create failed 20"},
      {"no such room", [](net::RoomOptions&) {}, [](net::RoomClient& c) { return c.JoinRoom("Nope"); },
       "join failed 21"},
      {"room full", [](net::RoomOptions& o) { o.maxPlayers = 1; }, [](net::RoomClient& c) { return c.JoinRoom("R"); },
       "join failed 22"},
      {"room closed", [](net::RoomOptions& o) { o.open = false; }, [](net::RoomClient& c) { return c.JoinRoom("R"); },
       "join failed 23"},
      {"no visible room", [](net::RoomOptions& o) { o.visible = false; },
       [](net::RoomClient& c) { return c.JoinRandomRoom(); }, "join failed 24"},
      {"no seat", [](net::RoomOptions& o) { o.playerTtlMs = 60000; },
       [](net::RoomClient& c) { return c.RejoinRoom("R"); }, "join failed 25"},
  };
  for (const Case& c : cases) {
    // Each case needs its own service, because all of them create a room named "R", with different
    // options.
    harness::RoomHarness harness(BuildTestWorld);
    Peer& ana = harness.AddPeer("Ana");
    net::RoomOptions anasRoom;
    c.anasRoom(anasRoom);
    ASSERT_TRUE(harness.CreateRoom(ana, "R", anasRoom)) << c.what;
    Peer& budi = harness.AddPeer("Budi");
    budi.ClearEvents();
    // True means only that the request went out. The refusal is known after Settle, as an event
    // carrying the service's code.
    ASSERT_TRUE(c.request(budi.Room())) << c.what;
    harness.Settle();
    EXPECT_EQ(budi.Events(), Lines{c.event}) << c.what;
    EXPECT_FALSE(budi.Room().InRoom()) << c.what;
    // A failed request must not leave the client waiting for an answer, or this next one would be
    // refused.
    EXPECT_TRUE(harness.CreateRoom(budi, "Other")) << c.what;
  }
}

TEST_F(RoomClientTest, ARandomJoinFindsAnOpenVisibleRoomWithAPlace) {
  net::RoomOptions hidden;
  hidden.visible = false;
  net::RoomOptions forTwo;
  forTwo.maxPlayers = 2;
  Peer& ana = harness.AddPeer("Ana");
  ASSERT_TRUE(harness.CreateRoom(ana, "Hidden", hidden));
  Peer& budi = harness.AddPeer("Budi");
  ASSERT_TRUE(harness.CreateRoom(budi, "Shown", forTwo));
  Peer& citra = harness.AddPeer("Citra");
  // Only "Shown" qualifies: it is visible and Budi fills one of its two places. "Hidden" has
  // places as well, but a random join must pass it over.
  ASSERT_TRUE(citra.Room().JoinRandomRoom());
  harness.Settle();
  EXPECT_EQ(citra.Room().RoomName(), "Shown");
  EXPECT_EQ(citra.Room().LastRoomName(), "Shown");
}

TEST_F(RoomClientTest, WhenTheMasterGoesTheLowestActivePlayerTakesOverAndEveryoneIsTold) {
  auto peers = RoomOf({"Ana", "Budi", "Citra"});
  ASSERT_TRUE(harness.Leave(*peers[0]));
  for (Peer* peer : {peers[1], peers[2]}) {
    EXPECT_EQ(peer->Events(), (Lines{"left 1", "master 2"})) << peer->Name();
    EXPECT_EQ(peer->Room().MasterActor(), 2);
  }
  EXPECT_TRUE(peers[1]->Room().IsMasterClient());

  // The room has no player time-to-live, so a lost connection gives the seat up at once: the event
  // is "left 2" without "inactive", and the master role moves on to 3.
  harness.Drop(*peers[1]);
  // Events were last cleared in RoomOf, so both departures stand in the list. Each "left" comes
  // before the "master" it leads to.
  EXPECT_EQ(peers[2]->Events(), (Lines{"left 1", "master 2", "left 2", "master 3"}));
  EXPECT_TRUE(peers[2]->Room().IsMasterClient());
  // The new master's own Master action runs at once.
  Send(*peers[2], kControllerView, "RPC_Step", ActionTarget::Master, 1);
  // No Settle stands between the send and this check, so the action must have run inside the send.
  EXPECT_EQ(Runs(*peers[2]), Lines{"ran Controller.RPC_Step 1"});
}

TEST_F(RoomClientTest, ADroppedPlayerRejoinsIntoItsOwnSeat) {
  struct Way {
    const char* what;
    std::function<void(net::RoomClient&)> comeBack;
    bool rejoinOnceConnected;  // what the reconnect watcher does while connected but out of the room
  };
  const Way ways[] = {
      {"reconnect, then rejoin by name", [](net::RoomClient& c) { c.Reconnect(); }, true},
      {"reconnect and rejoin", [](net::RoomClient& c) { c.ReconnectAndRejoin(); }, false},
      // The reconnect watcher asks for both in the same frame.
      {"reconnect, then reconnect and rejoin",
       [](net::RoomClient& c) {
         c.Reconnect();
         c.ReconnectAndRejoin();
       },
       false},
  };
  for (const Way& way : ways) {
    // A fresh room for each way, since every round expects Budi to be actor 2 and Citra actor 3.
    harness::RoomHarness harness(BuildTestWorld);
    Peer& ana = harness.AddPeer("Ana");
    ASSERT_TRUE(harness.CreateRoom(ana, "R", PlayerTtl(60000)));
    Peer& budi = harness.AddPeer("Budi");
    ASSERT_TRUE(harness.Join(budi, "R"));
    Peer& citra = harness.AddPeer("Citra");
    ASSERT_TRUE(harness.Join(citra, "R"));
    ana.ClearEvents();

    harness.Drop(budi);
    EXPECT_EQ(ana.Events(), Lines{"left 2 inactive"}) << way.what;
    // An inactive player stays in the list until its time-to-live ends, so look at the active flag
    // and not merely at whether the player is found.
    ASSERT_NE(ana.Room().FindPlayer(2), nullptr) << way.what;
    EXPECT_FALSE(ana.Room().FindPlayer(2)->active) << way.what;
    EXPECT_EQ(budi.Events().back(), "disconnected ConnectionLost") << way.what;

    way.comeBack(budi.Room());
    // Waits for the connection and not for the room. The first way needs this moment to ask for
    // the rejoin itself; the other two must get back into the room unaided.
    harness.Pump([&] { return budi.Room().IsConnected(); });
    if (way.rejoinOnceConnected) budi.Room().RejoinRoom("R");
    harness.Settle();

    ASSERT_TRUE(budi.Room().InRoom()) << way.what;
    // A plain join would have handed out a new number, 4. Getting 2 back is what shows that the
    // old seat was taken again.
    EXPECT_EQ(budi.Room().LocalActor(), 2) << way.what;
    EXPECT_EQ(ana.Events(), (Lines{"left 2 inactive", "entered 2 Budi"})) << way.what;
    const std::vector<net::Player> everyone{{1, "Ana", true}, {2, "Budi", true}, {3, "Citra", true}};
    // The player returns to its old place in the list, not to the end, and is active again on both
    // sides.
    EXPECT_EQ(ana.Room().Players(), everyone) << way.what;
    EXPECT_EQ(budi.Room().Players(), everyone) << way.what;
  }
}

// A page that comes back tests its connection: one that answers in time stays; one that is
// silent past the deadline, or was lost while the page was away, is back in its seat, resuming
// its table, with no further call and no time waited beyond the deadline.
TEST_F(RoomClientTest, APageThatComesBackKeepsALiveConnectionAndIsBackInItsSeatAtOnceFromADeadOne) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    // What happens to the connection before the page comes back: nothing, the service's answers
    // held back, or the connection cut.
    std::function<void(RoomHarness&, Peer&)> whileAway;
    bool silent;  // nothing comes back from the service until the test gives up on it
    bool comesBack;
    Lines events;  // after the return
  };
  const Case cases[] = {
      {"the connection answers", [](RoomHarness&, Peer&) {}, false, false, {}},
      {"the connection is silent", [](RoomHarness& h, Peer& p) { h.HoldInbound(p); }, true, true,
       {"disconnected ConnectionLost", "connected", "joined R"}},
      {"the connection was lost",
       [](RoomHarness& h, Peer& p) {
         h.Network().Cut(p.Name());
         h.Settle();
       },
       false, true, {"connected", "joined R"}},
  };
  for (const Case& c : cases) {
    harness::RoomHarness harness(BuildTestWorld);
    Peer& ana = harness.AddPeer("Ana");
    ASSERT_TRUE(harness.CreateRoom(ana, "R", PlayerTtl(60000)));
    Peer& budi = harness.AddPeer("Budi");
    ASSERT_TRUE(harness.Join(budi, "R"));
    c.whileAway(harness, budi);
    // Comes after whileAway, so the "disconnected" line of the lost connection is not among the
    // expected events, while that of the silent one, which falls later, is.
    budi.ClearEvents();

    budi.Room().CheckConnectionNow(milliseconds(1000));
    if (c.silent) {
      // The two steps straddle the deadline of 1000 ms: at 900 ms the client must still hold on,
      // at 1100 ms it must have given up.
      harness.AdvanceTime(milliseconds(900));
      EXPECT_TRUE(budi.Room().IsConnected()) << c.what << ": given up before the deadline";
      harness.AdvanceTime(milliseconds(200));
      EXPECT_FALSE(budi.Room().IsConnected()) << c.what << ": not given up at the deadline";
      // The answers must flow again before the new connection can be welcomed and the rejoin
      // confirmed.
      harness.ReleaseInbound(budi);
      harness.Settle();
    } else if (c.comesBack) {
      // Time is not moved forward here: a connection already known to be lost must be replaced
      // without waiting for the deadline.
      harness.Settle();
    } else {
      // Twice the deadline passes, so a check that was answered but never called off would show as
      // a disconnect.
      harness.AdvanceTime(milliseconds(2000));
    }
    ASSERT_TRUE(budi.Room().InRoom()) << c.what;
    EXPECT_EQ(budi.Room().LocalActor(), 2) << c.what;
    // Each connection sends one Hello. A single one means that the first connection was kept, and
    // two mean exactly one new connection, with no second attempt.
    int hellos = 0;
    std::optional<uint64_t> resumedAfter;
    for (const auto& message : harness.Network().SentBy("Budi")) {
      hellos += std::holds_alternative<net::Hello>(message);
      // If there were several rejoins the last one counts. A value here asks the room to carry on
      // after what this peer had applied, not from the start.
      if (auto* rejoin = std::get_if<net::RejoinRoom>(&message)) resumedAfter = rejoin->resumeAfter;
    }
    EXPECT_EQ(hellos, c.comesBack ? 2 : 1) << c.what;
    if (c.comesBack) EXPECT_TRUE(resumedAfter.has_value()) << c.what << ": the rejoin started the table afresh";
    EXPECT_EQ(budi.Events(), c.events) << c.what;
  }
}

TEST_F(RoomClientTest, AnInactiveSeatIsGivenUpWhenThePlayerTtlRunsOut) {
  auto peers = RoomOf({"Ana", "Budi"}, PlayerTtl(5000));
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  harness.Drop(budi);
  // The seat lasts 5000 ms. At 4900 ms Budi is still listed as inactive, and the next step, to
  // 5100 ms, crosses the limit and brings the second, final "left 2".
  harness.AdvanceTime(std::chrono::milliseconds(4900));
  EXPECT_EQ(ana.Events(), Lines{"left 2 inactive"});
  harness.AdvanceTime(std::chrono::milliseconds(200));
  EXPECT_EQ(ana.Events(), (Lines{"left 2 inactive", "left 2"}));
  EXPECT_EQ(ana.Room().FindPlayer(2), nullptr);

  // Connecting again works whether or not a seat remains; only the rejoin fails, with the same
  // code 25 that a peer gets when it never had a seat.
  ASSERT_TRUE(harness.Reconnect(budi));
  budi.ClearEvents();
  EXPECT_FALSE(harness.Rejoin(budi, "R"));
  EXPECT_EQ(budi.Events(), Lines{"join failed 25"});
}

TEST_F(RoomClientTest, RoomOptionsChangeOnEveryPeerOnceTheServiceTakesThem) {
  auto peers = RoomOf({"Ana", "Budi"});
  Peer& ana = *peers[0];
  ana.Room().SetPlayerTtl(180000);
  ana.Room().SetEmptyRoomTtl(20000);
  ana.Room().SetCustomProperties({{"difficulty", "easy"}});
  ana.Room().SetRoomOpen(false);
  EXPECT_TRUE(ana.Room().IsRoomOpen());  // not yet confirmed
  harness.Settle();
  for (Peer* peer : peers) {
    net::RoomClient& room = peer->Room();
    EXPECT_EQ(room.PlayerTtlMs(), 180000) << peer->Name();
    EXPECT_EQ(room.EmptyTtlMs(), 20000) << peer->Name();
    EXPECT_EQ(room.Properties().at("difficulty"), "easy") << peer->Name();
    EXPECT_FALSE(room.IsRoomOpen()) << peer->Name();
    // Four setters give four events, one for each change and not one for the batch. The
    // parentheses matter: they build a vector with "properties" four times.
    EXPECT_EQ(peer->Events(), Lines(4, "properties")) << peer->Name();
  }
  Peer& citra = harness.AddPeer("Citra");
  EXPECT_FALSE(harness.Join(citra, "R"));
  // Budi is not the master, so this also shows that any player in the room may change its options.
  peers[1]->Room().SetRoomOpen(true);  // a role player reopens the room for a dropped player
  harness.Settle();
  EXPECT_TRUE(harness.Join(citra, "R"));
}

TEST_F(RoomClientTest, TheConnectionEndsWithItsCause) {
  struct Case {
    const char* what;
    bool joinFirst;
    std::function<void(RoomHarness&, Peer&)> end;
    std::string event;
  };
  const Case cases[] = {
      {"asked to", true, [](RoomHarness&, Peer& p) { p.Room().Disconnect(); }, "disconnected ClientRequest"},
      {"lost", true, [](RoomHarness& h, Peer& p) { h.Network().Cut(p.Name()); }, "disconnected ConnectionLost"},
      {"never opened", false,
       [](RoomHarness& h, Peer& p) {
         p.Room().Disconnect();
         h.Settle();
         p.ClearEvents();
         p.Room().Connect();
         // Cut before anything has settled, so the attempt ends before it was ever open. That is
         // what makes the cause ConnectFailed and not ConnectionLost.
         h.Network().Cut(p.Name());
       },
       "disconnected ConnectFailed"},
  };
  for (const Case& c : cases) {
    harness::RoomHarness harness(BuildTestWorld);
    Peer& ana = harness.AddPeer("Ana");
    ASSERT_TRUE(harness.CreateRoom(ana, "R"));
    Peer& budi = harness.AddPeer("Budi");
    if (c.joinFirst) {
      ASSERT_TRUE(harness.Join(budi, "R"));
    }
    // Removes "connected" and "joined R", so that the only event left to compare is the one for
    // the end.
    budi.ClearEvents();
    ana.ClearEvents();
    c.end(harness, budi);
    harness.Settle();
    EXPECT_EQ(budi.Events(), Lines{c.event}) << c.what;
    EXPECT_FALSE(budi.Room().IsConnected()) << c.what;
    EXPECT_FALSE(budi.Room().InRoom()) << c.what;
    // Without a player time-to-live the others hear the same "left 2" for a requested end as for a
    // lost connection. A peer that never joined leaves no trace in the room.
    EXPECT_EQ(ana.Events(), c.joinFirst ? Lines{"left 2"} : Lines{}) << c.what;
  }
}

TEST_F(RoomClientTest, PingGoesOutEverySecondAndMeasuresTheRoundTrip) {
  Peer& ana = harness.AddPeer("Ana");
  auto pings = [&] {
    int n = 0;
    for (const auto& message : harness.Network().SentBy("Ana")) n += std::holds_alternative<net::Ping>(message);
    return n;
  };
  harness.Settle();
  const int atStart = pings();
  EXPECT_EQ(atStart, 1);  // the first goes out as soon as the peer is welcomed
  // Steps of 250 ms make four steps to a ping. Five seconds must add five pings to the first,
  // neither one for each step nor one for the whole stretch.
  harness.AdvanceTime(std::chrono::milliseconds(5000), std::chrono::milliseconds(250));
  EXPECT_EQ(pings(), atStart + 5);

  // The answer to the next ping is 70 ms late.
  harness.HoldInbound(ana);
  // A single step of a full second makes the next ping due. Its answer stays held for the
  // following 70 ms, and that wait is the round trip to be measured.
  harness.AdvanceTime(std::chrono::milliseconds(1000), std::chrono::milliseconds(1000));
  harness.AdvanceTime(std::chrono::milliseconds(70), std::chrono::milliseconds(70));
  harness.ReleaseInbound(ana);
  harness.Settle();
  EXPECT_NEAR(ana.Room().PingMs(), 70, 1);
}

TEST_F(RoomClientTest, TheUserKeyIsRandomStaysTheSameAcrossReconnectsAndIsNeverLogged) {
  auto peers = RoomOf({"Ana", "Budi"}, PlayerTtl(60000));
  Peer& budi = *peers[1];
  harness.Drop(budi);
  ASSERT_TRUE(harness.Reconnect(budi));
  ASSERT_TRUE(harness.Rejoin(budi, "R"));

  auto keys = [&](const char* label) {
    std::vector<std::string> found;
    for (const auto& message : harness.Network().SentBy(label)) {
      if (auto* hello = std::get_if<net::Hello>(&message)) found.push_back(hello->userKey);
    }
    return found;
  };
  // Each connection sends a Hello with the key, so the drop and reconnect give two to compare. The
  // service can match a returning player to its seat only if they are equal.
  const auto budisKeys = keys("Budi");
  ASSERT_EQ(budisKeys.size(), 2u);
  EXPECT_EQ(budisKeys[0], budisKeys[1]);
  EXPECT_EQ(budisKeys[0].size(), 32u);
  EXPECT_NE(keys("Ana").at(0), budisKeys[0]);
  // Looks for Budi's key in both logs, as Ana's peer must not write it either.
  for (Peer* peer : peers) {
    for (const auto& line : peer->LogLines()) EXPECT_EQ(line.find(budisKeys[0]), std::string::npos) << line;
  }
}

TEST_F(RoomClientTest, BadInputFromTheServiceIsSkippedWithOneLineAndTheRoomCarriesOn) {
  // A created view carries its creator's actor number above the shift and a counter below. The
  // views in the expected lines show the shift is 20: 2 x 1048576 + 1 = 2097153 belongs to actor
  // 2, and 1048576 + 5 = 1048581 to actor 1.
  const net::ViewId anasView = (net::ViewId{1} << net::kCreatedViewShift) | 5;
  struct Case {
    const char* what;
    std::string frame;
    std::string line;  // the start of the one line written
  };
  auto frame = [](net::ServerMessage message) { return net::EncodeFrame(message); };
  const Case cases[] = {
      {"truncated frame", std::string("\x05\x09", 2), "Room service frame skipped: "},
      {"unknown player left", frame(net::PlayerLeft{9, false}), "Player-left message skipped: no actor 9 in the room"},
      {"unknown master", frame(net::MasterChanged{9}), "Master change skipped: no actor 9 in the room"},
      {"view of another actor", frame(net::ObjectCreated{50, 1, (net::ViewId{2} << net::kCreatedViewShift) | 1, "Prefabs/Pawn"}),
       "Creation of Prefabs/Pawn with view 2097153 skipped: the view does not belong to its creator"},
      {"scene view", frame(net::ObjectCreated{50, 1, kBoardView, "Prefabs/Pawn"}),
       "Creation of Prefabs/Pawn with view 2 skipped: the view does not belong to its creator"},
      {"unknown template", frame(net::ObjectCreated{50, 1, anasView, "Prefabs/Dragon"}),
       "Creation of Prefabs/Dragon with view 1048581 skipped: no such template"},
      {"not a template path", frame(net::ObjectCreated{50, 1, anasView, "data/board.json"}),
       "Creation of data/board.json with view 1048581 skipped: not a template path"},
      {"bad owner", frame(net::ObjectsDestroyed{50, -1}), "Destroy of created objects skipped: bad owner -1"},
      {"joined as nobody", frame(net::Joined{net::RoomState{"X", {}, 1, {{1, "Ana", true}}}, 7, false}),
       "Joined message skipped: the local actor 7 is not in the player list"},
  };
  auto peers = RoomOf({"Ana", "Budi"});
  Peer& budi = *peers[1];
  // Taken before the first bad message, so that each case is compared with the untouched player
  // list.
  const auto players = budi.Room().Players();
  for (const Case& c : cases) {
    // Goes to Budi alone, past the service, so the room itself and Ana know nothing of it.
    harness.Network().InjectInboundFrame("Budi", c.frame);
    harness.Settle();
    // Stops the test when there is not exactly one line, because the next check reads element 0.
    ASSERT_EQ(budi.LogLines().size(), 1u) << c.what;
    // Finding the text at position 0 is a test for a beginning, so a line may go on with details,
    // as the one for the truncated frame does.
    EXPECT_EQ(budi.LogLines()[0].rfind(c.line, 0), 0u) << c.what << ": " << budi.LogLines()[0];
    EXPECT_EQ(budi.Room().Players(), players) << c.what;
    EXPECT_EQ(budi.Room().MasterActor(), 1) << c.what;
    // Guards above all against the "joined as nobody" case, whose message names a room "X": it
    // must be refused whole, with no part of it taken over.
    EXPECT_EQ(budi.Room().RoomName(), "R") << c.what;
    budi.ClearLog();
    // An ordinary action after each bad message shows that Budi still receives and runs what the
    // room sends.
    Send(*peers[0], kControllerView, "RPC_Step", ActionTarget::All, 1);
    harness.Settle();
    EXPECT_EQ(Runs(budi), Lines{"ran Controller.RPC_Step 1"}) << c.what;
    budi.ClearLog();
  }
}

TEST_F(RoomClientTest, AListenerRemovedWhileOthersAreBeingToldHearsNothingMore) {
  struct Remover : net::RoomListener {
    net::RoomClient* room = nullptr;
    net::RoomListener* victim = nullptr;
    void OnJoinedRoom() override { room->RemoveListener(*victim); }
  };
  // Hides the board component of the same name from the test scene within this test.
  struct Counter : net::RoomListener {
    int joined = 0;
    void OnJoinedRoom() override { ++joined; }
  };
  Peer& ana = harness.AddPeer("Ana");
  Remover remover;
  Counter counter;
  remover.room = &ana.Room();
  remover.victim = &counter;
  // The order matters: the remover is told first and takes the counter out while the same round of
  // calls is still going on, before the counter's turn.
  ana.Room().AddListener(remover);
  ana.Room().AddListener(counter);
  ASSERT_TRUE(harness.CreateRoom(ana, "R"));
  EXPECT_EQ(counter.joined, 0);
  EXPECT_EQ(ana.Events(), (Lines{"connected", "joined R"}));  // listeners before and after are told
  // The remover is a local variable and dies before the harness does, so the client must let go of
  // it here. The counter is already out.
  ana.Room().RemoveListener(remover);
}

TEST_F(RoomClientTest, RequestsTheClientCannotMakeNowAreRefusedAtOnce) {
  Peer& ana = harness.AddOfflinePeer("Ana");
  EXPECT_FALSE(ana.Room().CreateRoom("R", {}));
  EXPECT_FALSE(ana.Room().Reconnect());  // never connected: no settings yet
  const net::ConnectSettings settings{"inproc://Ana", "", "Ana", "test"};
  EXPECT_TRUE(ana.Room().ConnectUsingSettings(settings));
  // Refused because the first attempt is still under way; nothing has settled in between.
  EXPECT_FALSE(ana.Room().ConnectUsingSettings(settings));
  harness.Settle();
  // Ana is connected by now but has never been in a room, so there is none to go back to and none
  // to leave.
  EXPECT_FALSE(ana.Room().ReconnectAndRejoin());  // no room to go back to
  EXPECT_FALSE(ana.Room().LeaveRoom());
  ASSERT_TRUE(harness.CreateRoom(ana, "R"));
  // A client already in a room must leave it before joining another, and one that is connected has
  // nothing to reconnect.
  EXPECT_FALSE(ana.Room().JoinRoom("S"));
  EXPECT_FALSE(ana.Room().Reconnect());
}

TEST_F(RoomClientTest, ADigestIsReportedOnlyForATableTheStreamNumberNames) {
  auto peers = RoomOf({"Ana", "Budi"});
  Peer& budi = *peers[1];
  EXPECT_TRUE(budi.Room().ReportTableDigest("caught-up"));

  // Budi ran its own action at once; until the room numbers it, Budi's table is ahead of the
  // number it knows.
  harness.HoldInbound(budi);
  // Runs on Budi at once, while the numbered copy from the room is held back. The digest would
  // then describe a table with one action more than the stream number stands for, so no report may
  // go out.
  Send(budi, kControllerView, "RPC_Step", ActionTarget::All, 1);
  harness.Settle();
  EXPECT_FALSE(budi.Room().ReportTableDigest("ahead"));
  harness.ReleaseInbound(budi);
  harness.Settle();
  EXPECT_TRUE(budi.Room().ReportTableDigest("numbered"));
  // Equal stream numbers on both peers are what makes their digests comparable.
  EXPECT_EQ(budi.Room().LastAppliedItem(), peers[0]->Room().LastAppliedItem());

  Peer& citra = harness.AddPeer("Citra");
  harness.HoldInbound(citra);
  ASSERT_TRUE(citra.Room().JoinRoom("R"));
  harness.Settle();
  // The service has accepted the join, but its answer is still held, so Citra has neither a table
  // nor a number to report.
  EXPECT_FALSE(citra.Room().ReportTableDigest("joining")) << "nothing applied yet";
  harness.ReleaseInbound(citra);
  harness.Settle();
  // Catching up ends once the held messages have been applied, and from then on a report is
  // allowed.
  EXPECT_FALSE(citra.Room().CatchingUp());
  EXPECT_TRUE(citra.Room().ReportTableDigest("caught-up"));
}

}  // namespace
}  // namespace wabah::nettest
