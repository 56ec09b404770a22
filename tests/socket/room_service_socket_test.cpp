// The room service over real sockets: the wabah-server binary with several shards, native
// WebSocket peers.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "socket/http_client.h"
#include "socket/raw_web_socket.h"
#include "socket/server_process.h"
#include "socket/socket_peer.h"

namespace wabah::socket_test {
namespace {

using net::ActionTarget;
using net::ErrorCode;

class RoomServiceOverSockets : public ::testing::Test {
 protected:
  void StartServer(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--threads", "4", "--connections-per-thread", "1"});
    server_ = std::make_unique<ServerProcess>(std::move(args));
    ASSERT_TRUE(server_->Started()) << server_->Error();
  }

  // A connected peer that has said hello; null when that failed.
  SocketPeer* Greeted(const std::string& nickname, std::string key = NewUserKey()) {
    // The peer is stored before it connects, so one that fails to greet stays in peers_ until the
    // test ends. The unique_ptr keeps the returned address valid while the vector grows with later
    // peers.
    peers_.push_back(std::make_unique<SocketPeer>(threads_, std::move(key)));
    if (!peers_.back()->ConnectAndGreet(server_->WebSocketUrl(), nickname)) return nullptr;
    return peers_.back().get();
  }

  // Cuts the peer's socket without a WebSocket close, as a lost connection would.
  void Cut(SocketPeer* peer) {
    // Erasing the owner destroys the peer, so the caller's pointer dangles afterwards. Whatever is
    // still needed from it, such as its key, has to be copied first.
    std::erase_if(peers_, [&](const auto& owned) { return owned.get() == peer; });
  }

  // Members are destroyed in reverse order: the peers go first, then the server is stopped, and
  // this fixture's hold on the network threads is released last.
  std::shared_ptr<net::NetworkThreads> threads_ = std::make_shared<net::NetworkThreads>(2);
  std::unique_ptr<ServerProcess> server_;
  std::vector<std::unique_ptr<SocketPeer>> peers_;
};

// Gives -1 when the action has no argument at that index. The tests send only non-negative
// integers, so -1 cannot be mistaken for a sent value. An argument of another type makes std::get
// throw.
int32_t IntArg(const net::ActionDelivered& action, size_t index = 0) {
  return index < action.args.size() ? std::get<int32_t>(action.args[index]) : -1;
}

// Keeps arrival order and duplicates, so comparing the result with an expected list catches a
// lost, repeated or reordered delivery alike.
std::vector<int32_t> ArgsOf(const std::vector<net::ActionDelivered>& actions, const std::string& name) {
  std::vector<int32_t> args;
  for (const auto& action : actions) {
    if (action.name == name) args.push_back(IntArg(action));
  }
  return args;
}

// The name is compared before the argument, so actions with other names, whose first argument may
// be a text, never reach IntArg.
bool HasAction(const SocketPeer& peer, const std::string& name, int32_t arg) {
  // One local list supplies both iterators; begin and end taken from two separate calls might not
  // belong to the same container.
  const auto actions = peer.Actions();
  return std::any_of(actions.begin(), actions.end(),
                     [&](const auto& action) { return action.name == name && IntArg(action) == arg; });
}

TEST_F(RoomServiceOverSockets, HelloCreateAndJoinOverTheWire) {
  StartServer({"--region", "test-region"});
  auto* ana = Greeted("Ana");
  ASSERT_TRUE(ana);
  const auto welcome = ana->Received();
  // The welcome has to be the first message received. at(0) throws if there is none, and std::get
  // throws if the first message is of another kind.
  EXPECT_EQ(std::get<net::Welcome>(welcome.at(0)).region, "test-region");

  net::RoomOptions options;
  options.maxPlayers = 4;
  // The creator takes actor number 1 and becomes master, and the answer carries the room's options
  // back as the server holds them.
  const auto created = ana->Create("lobby", options);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->localActor, 1);
  EXPECT_EQ(created->room.master, 1);
  EXPECT_EQ(created->room.options.maxPlayers, 4);

  // One connection a thread puts the next connections on other shards: joining moves them to the room's.
  auto* budi = Greeted("Budi");
  ASSERT_TRUE(budi);
  const auto joined = budi->Join("lobby");
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->localActor, 2);
  EXPECT_EQ(joined->room.players, (std::vector<net::PlayerInfo>{{1, "Ana", true}, {2, "Budi", true}}));
  // The player already in the room is told of the newcomer with the same PlayerInfo that the
  // newcomer finds in its own Joined answer.
  const auto entered = ana->Next<net::PlayerEntered>();
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->player, (net::PlayerInfo{2, "Budi", true}));

  struct Case {
    const char* what;
    net::ClientMessage message;
    net::Operation operation;
    ErrorCode code;
  };
  // Both requests must fail with an answer that names the operation and the reason. The first uses
  // the room that Ana still holds open.
  const std::vector<Case> cases = {
      {"a name taken in another shard", net::CreateRoom{"lobby", {}}, net::Operation::Create,
       ErrorCode::RoomNameTaken},
      {"a room that does not exist", net::JoinRoom{"nowhere"}, net::Operation::Join, ErrorCode::RoomNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new connection for each case, so the failure read below can only answer this case's
    // request.
    auto* other = Greeted("Citra");
    ASSERT_TRUE(other);
    other->Send(c.message);
    const auto failed = other->Next<net::OperationFailed>();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->operation, c.operation);
    EXPECT_EQ(failed->code, c.code);
  }
}

TEST_F(RoomServiceOverSockets, TheRoomLimitHoldsForTheWholeServerAcrossItsShards) {
  StartServer({"--max-rooms", "3"});
  // One connection a thread: these rooms land on different shards.
  std::vector<std::string> answers;
  // Each room gets its own connection, whose nickname is the room's name. The first three fill the
  // limit of 3 and the fourth must be refused.
  for (const char* room : {"north", "south", "east", "west"}) {
    auto* creator = Greeted(room);
    ASSERT_TRUE(creator);
    creator->Send(net::CreateRoom{room, {}});
    ASSERT_TRUE(creator->PumpUntil([&] { return creator->Received().size() >= 2; }));  // welcome, answer
    // Index 0 is the welcome, so index 1 is the answer to the create request, whether that is
    // Joined or OperationFailed.
    const auto answer = creator->Received()[1];
    if (std::holds_alternative<net::Joined>(answer)) {
      answers.push_back("joined");
    } else if (const auto* failed = std::get_if<net::OperationFailed>(&answer)) {
      // The code goes into the text, so a refusal for another reason does not match. An answer of
      // neither kind adds nothing, which leaves the list too short to compare equal.
      answers.push_back("failed " + std::to_string(static_cast<int>(failed->code)));
    }
  }
  const std::string tooMany = "failed " + std::to_string(static_cast<int>(ErrorCode::TooManyRooms));
  EXPECT_EQ(answers, (std::vector<std::string>{"joined", "joined", "joined", tooMany}));
}

TEST_F(RoomServiceOverSockets, AnotherProtocolVersionIsToldWhyThenDisconnected) {
  StartServer();
  // Built directly rather than through Greeted, which would send a hello of its own before the one
  // with the other version.
  SocketPeer peer(threads_);
  ASSERT_TRUE(peer.Connect(server_->WebSocketUrl()));
  // One above the version this test is built with, so the numbers differ whatever the current
  // version is.
  peer.Send(net::Hello{net::kProtocolVersion + 1, NewUserKey(), "future"});
  const auto failed = peer.Next<net::OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->operation, net::Operation::Hello);
  EXPECT_EQ(failed->code, ErrorCode::ProtocolVersionMismatch);
  // The explanation has been read by now; the server must then end the connection without the
  // client asking for it.
  EXPECT_TRUE(peer.PumpUntil([&] { return peer.IsClosed(); }));
}

TEST_F(RoomServiceOverSockets, EachDeliveryGroupReachesExactlyItsRecipients) {
  StartServer();
  // Creating and joining in index order gives player p the actor number p + 1, which the sender
  // check at the end relies on.
  std::vector<SocketPeer*> players = {Greeted("master"), Greeted("second"), Greeted("third")};
  ASSERT_TRUE(players[0] && players[1] && players[2]);
  ASSERT_TRUE(players[0]->Create("groups"));
  ASSERT_TRUE(players[1]->Join("groups"));
  ASSERT_TRUE(players[2]->Join("groups"));

  struct Case {
    const char* what;
    size_t sender;
    ActionTarget target;
    std::vector<size_t> receivers;
  };
  // The index of a case travels as the argument of its action, so a delivery can be traced back to
  // its case. Sender and receivers are indexes into players.
  const std::vector<Case> cases = {
      {"All: the others (the sender ran it already)", 1, ActionTarget::All, {0, 2}},
      {"AllBuffered: the others", 1, ActionTarget::AllBuffered, {0, 2}},
      {"OthersBuffered: the others", 2, ActionTarget::OthersBuffered, {0, 1}},
      {"AllViaServer: everyone, the sender too", 1, ActionTarget::AllViaServer, {0, 1, 2}},
      {"Master from a player: the master only", 2, ActionTarget::Master, {0}},
      {"Master from the master: nobody (it ran at once)", 0, ActionTarget::Master, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    players[c.sender]->Send(Action("RPC_Case", c.target, {static_cast<int32_t>(i)}));
    // The marker follows in the room's order, so once it has arrived everywhere the case's
    // action has arrived wherever it was going to.
    players[c.sender]->Send(Action("RPC_Marker", ActionTarget::AllViaServer, {static_cast<int32_t>(i)}));
    // Waits for the marker on all three peers, including those that should get nothing from the
    // case, so a stray delivery has had its chance to show up before the check.
    ASSERT_TRUE(PumpAll({players[0], players[1], players[2]}, [&] {
      return std::all_of(players.begin(), players.end(),
                         [&](auto* p) { return HasAction(*p, "RPC_Marker", static_cast<int32_t>(i)); });
    })) << c.what;
  }

  // Rebuilds from the table what each player should have seen. Player 0 expects cases 0, 1, 2, 3
  // and 4, player 1 expects 2 and 3, and player 2 expects 0, 1 and 3.
  for (size_t p = 0; p < players.size(); ++p) {
    std::vector<int32_t> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
      const auto& receivers = cases[i].receivers;
      if (std::find(receivers.begin(), receivers.end(), p) != receivers.end())
        expected.push_back(static_cast<int32_t>(i));
    }
    EXPECT_EQ(ArgsOf(players[p]->Actions(), "RPC_Case"), expected) << "player " << p;
    for (const auto& action : players[p]->Actions()) {
      if (action.name == "RPC_Case") {
        // The argument leads back to the case, and its sender index plus one is the actor number.
        // Case 0 is sent by index 1, so the action must name actor 2.
        EXPECT_EQ(action.sender, static_cast<int32_t>(cases[IntArg(action)].sender + 1));
      }
    }
  }
}

TEST_F(RoomServiceOverSockets, AllViaServerRunsInOneOrderOnEveryPeerForConcurrentSenders) {
  StartServer();
  std::vector<SocketPeer*> players = {Greeted("a"), Greeted("b"), Greeted("c")};
  ASSERT_TRUE(players[0] && players[1] && players[2]);
  ASSERT_TRUE(players[0]->Create("race"));
  ASSERT_TRUE(players[1]->Join("race"));
  ASSERT_TRUE(players[2]->Join("race"));

  constexpr int kPerSender = 100;
  // The three connections send side by side, so how their actions interleave is settled by the
  // server and not by this loop. The test only requires that all peers see the same interleaving.
  for (int k = 0; k < kPerSender; ++k) {
    for (int32_t p = 0; p < 3; ++p)
      players[p]->Send(Action("RPC_VisitCity", ActionTarget::AllViaServer, {p, k}));
  }
  ASSERT_TRUE(PumpAll({players[0], players[1], players[2]}, [&] {
    // 3 senders with 100 actions each make 300 per peer, since AllViaServer also returns an action
    // to its sender.
    return std::all_of(players.begin(), players.end(),
                       [](auto* p) { return p->Actions().size() == 3 * kPerSender; });
  }));

  // Turns a peer's stream into pairs of sender index and counter, which identify each of the 300
  // actions uniquely.
  auto order = [](const SocketPeer& peer) {
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (const auto& action : peer.Actions()) seen.emplace_back(IntArg(action, 0), IntArg(action, 1));
    return seen;
  };
  const auto first = order(*players[0]);
  EXPECT_EQ(order(*players[1]), first);
  EXPECT_EQ(order(*players[2]), first);
  // One sender's actions keep their order, and the room numbers its stream.
  std::vector<int32_t> nextOf(3, 0);
  // nextOf holds the next counter due from each sender. For (0,0), (1,0), (0,1) the checks compare
  // 0 with 0, 0 with 0 and 1 with 1; a skipped or swapped action breaks the match.
  for (const auto& [sender, k] : first) EXPECT_EQ(k, nextOf[sender]++);
  const auto actions = players[0]->Actions();
  // Sequence numbers have to rise strictly, but gaps between them are allowed.
  for (size_t i = 1; i < actions.size(); ++i) EXPECT_LT(actions[i - 1].sequence, actions[i].sequence);
}

// Connections are accepted on every thread in turn and follow their room to its thread; a room
// left for another one on another thread takes them along again.
TEST_F(RoomServiceOverSockets, PlayersFromEveryThreadShareOneOrderInARoomAndInTheNextOne) {
  StartServer();
  std::vector<SocketPeer*> players;
  for (int i = 0; i < 6; ++i) players.push_back(Greeted("p" + std::to_string(i)));
  ASSERT_TRUE(std::all_of(players.begin(), players.end(), [](auto* p) { return p != nullptr; }));
  // Every player sends 20 actions under the given name; the result is true when all six peers
  // received them in one order. Each round needs a name of its own, because Actions still holds
  // those of the round before.
  const auto playRound = [&](const std::string& action) {
    for (int k = 0; k < 20; ++k) {
      for (int32_t p = 0; p < 6; ++p) players[p]->Send(Action(action, ActionTarget::AllViaServer, {p, k}));
    }
    const auto count = [&](const SocketPeer& peer) {
      const auto actions = peer.Actions();
      return std::count_if(actions.begin(), actions.end(), [&](const auto& a) { return a.name == action; });
    };
    if (!PumpAll({players[0], players[1], players[2], players[3], players[4], players[5]}, [&] {
          // 6 players with 20 actions each make 120. Only actions of this round's name are
          // counted, so leftovers from an earlier round do not end the wait too soon.
          return std::all_of(players.begin(), players.end(), [&](auto* p) { return count(*p) == 120; });
        }))
      return false;
    std::vector<std::vector<int32_t>> orders;
    for (auto* player : players) {
      std::vector<int32_t> order;
      // Packs sender and counter into one number: player 3 with counter 7 gives 307. The counter
      // stays below 20, so no two actions share a number.
      for (const auto& a : player->Actions())
        if (a.name == action) order.push_back(IntArg(a, 0) * 100 + IntArg(a, 1));
      orders.push_back(order);
    }
    return std::all_of(orders.begin(), orders.end(), [&](const auto& o) { return o == orders[0]; });
  };

  ASSERT_TRUE(players[0]->Create("first"));
  // Joined one after another, so the room is complete before the first round starts and nobody
  // misses an action.
  for (int i = 1; i < 6; ++i) ASSERT_TRUE(players[i]->Join("first")) << i;
  EXPECT_TRUE(playRound("RPC_First"));

  // The last player opens a room on its own thread; the others leave and follow it there.
  players[5]->Send(net::LeaveRoom{});
  // Waits until the server confirms the leave, so the create request comes from a player who is in
  // no room.
  ASSERT_TRUE(players[5]->Next<net::LeftRoom>());
  ASSERT_TRUE(players[5]->Create("second"));
  // The players move one at a time, so the first room still has members while the second fills up.
  for (int i = 0; i < 5; ++i) {
    players[i]->Send(net::LeaveRoom{});
    ASSERT_TRUE(players[i]->Next<net::LeftRoom>()) << i;
    ASSERT_TRUE(players[i]->Join("second")) << i;
  }
  EXPECT_TRUE(playRound("RPC_Second"));
}

// WebSocket itself: a ping is answered with its payload, a message may come in fragments and
// right behind the upgrade request, and a close is answered before the server ends the
// connection.
TEST_F(RoomServiceOverSockets, PingsFragmentsAndTheCloseHandshakeFollowTheWebSocketRules) {
  StartServer();
  RawWebSocket raw;
  ASSERT_TRUE(raw.Open(server_->Port(), 1 << 16));
  std::string hello;
  // Two messages go into one buffer, a hello and then a protocol ping carrying 7. That ping is a
  // message of the room service, not the WebSocket ping sent below.
  net::AppendMessage(hello, net::ClientMessage{net::Hello{net::kProtocolVersion, NewUserKey(), "raw"}});
  net::AppendMessage(hello, net::ClientMessage{net::Ping{7}});
  // The binary message is split after 5 bytes: a first frame that is not final, then a
  // continuation (opcode 0) that is. Between them goes a WebSocket ping, which the protocol
  // permits because control frames may interrupt a fragmented message.
  ASSERT_TRUE(raw.SendFrame(0x2, hello.substr(0, 5), false));
  ASSERT_TRUE(raw.SendFrame(0x9, "beat"));
  ASSERT_TRUE(raw.SendFrame(0x0, hello.substr(5), true));

  RawWebSocket::Frame frame;
  ASSERT_TRUE(raw.ReadFrame(frame));
  // The pong (opcode 0xA) comes first: the ping was complete on arrival, while the binary message
  // still lacked its second fragment.
  EXPECT_EQ(frame.opcode, 0xA);
  EXPECT_EQ(frame.payload, "beat");
  std::vector<net::ServerMessage> messages;
  // The server may pack both answers into one frame or send two, so frames are decoded into one
  // list until it holds two messages.
  while (messages.size() < 2) {
    ASSERT_TRUE(raw.ReadFrame(frame));
    ASSERT_EQ(frame.opcode, 0x2);
    ASSERT_FALSE(net::DecodeServerFrame(frame.payload, messages));
  }
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<net::Welcome>(messages[0]));
  ASSERT_TRUE(std::holds_alternative<net::Pong>(messages[1]));
  EXPECT_EQ(std::get<net::Pong>(messages[1]).clientTimeUs, 7u);

  // The close payload is the status code in network byte order: 0x03E8 is 1000, a normal closure.
  // The server has to send the same code back.
  ASSERT_TRUE(raw.SendFrame(0x8, std::string("\x03\xe8", 2)));
  ASSERT_TRUE(raw.ReadFrame(frame));
  EXPECT_EQ(frame.opcode, 0x8);
  EXPECT_EQ(frame.payload, std::string("\x03\xe8", 2));
  EXPECT_FALSE(raw.ReadFrame(frame, 2000)) << "the server closes the socket after the close";
}

TEST_F(RoomServiceOverSockets, OnSigtermEveryClientIsToldTheServerGoesAwayAndItExitsOnceTheyAnswer) {
  // 20 seconds is well beyond the five that Stop waits, so a server that sat out its timeout would
  // be killed and Stop would return -1 instead of 0.
  StartServer({"--shutdown-timeout-ms", "20000"});
  std::vector<std::unique_ptr<RawWebSocket>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<RawWebSocket>());
    ASSERT_TRUE(clients.back()->Open(server_->Port(), 1 << 16));
    std::string hello;
    net::AppendMessage(hello, net::ClientMessage{net::Hello{net::kProtocolVersion, NewUserKey(), "c"}});
    ASSERT_TRUE(clients.back()->SendBinary(hello));
    RawWebSocket::Frame welcome;
    // Reading the welcome ensures the greeting is finished before the signal, and leaves the close
    // as the next frame to read.
    ASSERT_TRUE(clients.back()->ReadFrame(welcome));
  }
  // Only signals; the process is not waited for here, so its exit status is still there for Stop
  // to collect at the end.
  server_->Terminate();
  for (auto& client : clients) {
    RawWebSocket::Frame frame;
    ASSERT_TRUE(client->ReadFrame(frame));
    EXPECT_EQ(frame.opcode, 0x8);
    // 0x03E9 is 1001, the WebSocket status code for an endpoint that is going away.
    EXPECT_EQ(frame.payload, std::string("\x03\xe9", 2)) << "going away";
    ASSERT_TRUE(client->SendFrame(0x8, frame.payload));
  }
  EXPECT_EQ(HttpGet(server_->Port(), "/healthz"), std::nullopt) << "no new connection is taken";
  // Stop waits five seconds before it kills: the server left once every client had answered,
  // long before its shutdown timeout.
  EXPECT_EQ(server_->Stop(), 0);
}

TEST_F(RoomServiceOverSockets, LateJoinerGetsTheRetainedLogInOrderThenLiveTraffic) {
  StartServer();
  auto* master = Greeted("master");
  ASSERT_TRUE(master);
  ASSERT_TRUE(master->Create("saga"));
  // The retained entries are these buffered actions, the scene switch and the OthersBuffered
  // action. RPC_Live and RPC_Marker use targets without buffering and must be missing from what
  // the late player gets.
  for (int32_t i = 0; i < 3; ++i) master->Send(Action("RPC_DeckSync", ActionTarget::AllBuffered, {i}));
  master->Send(Action("RPC_Live", ActionTarget::All, {0}));
  master->Send(net::LoadScene{2});
  master->Send(Action("RPC_GetRandomizedRoleList", ActionTarget::OthersBuffered, {7}));
  master->Send(Action("RPC_Marker", ActionTarget::AllViaServer, {0}));
  // Once the marker is back at the master, the server has handled everything sent before it, so
  // the log is complete when the late player joins.
  ASSERT_TRUE(master->PumpUntil([&] { return HasAction(*master, "RPC_Marker", 0); }));

  auto* late = Greeted("late");
  ASSERT_TRUE(late);
  ASSERT_TRUE(late->Join("saga"));
  // Sent only after the join has been answered, so it has to arrive as live traffic, without the
  // replayed flag.
  master->Send(Action("RPC_AfterJoin", ActionTarget::AllViaServer, {1}));
  ASSERT_TRUE(late->PumpUntil([&] { return HasAction(*late, "RPC_AfterJoin", 1); }));

  std::vector<std::string> stream;
  uint64_t lastSequence = 0;
  // Walks all received messages instead of just the actions, so the scene switch keeps its place
  // among them.
  for (const auto& message : late->Received()) {
    if (const auto* action = std::get_if<net::ActionDelivered>(&message)) {
      stream.push_back(action->name + " " + std::to_string(IntArg(*action)) +
                       (action->replayed ? " replayed" : ""));
      // Replayed and live entries share one rising sequence. lastSequence starts at 0, so the
      // first number must be at least 1.
      EXPECT_GT(action->sequence, lastSequence);
      lastSequence = action->sequence;
    } else if (const auto* scene = std::get_if<net::SceneSwitched>(&message)) {
      stream.push_back("scene " + std::to_string(scene->sceneIndex) + (scene->replayed ? " replayed" : ""));
      EXPECT_GT(scene->sequence, lastSequence);
      lastSequence = scene->sequence;
    }
  }
  EXPECT_EQ(stream, (std::vector<std::string>{"RPC_DeckSync 0 replayed", "RPC_DeckSync 1 replayed",
                                              "RPC_DeckSync 2 replayed", "scene 2 replayed",
                                              "RPC_GetRandomizedRoleList 7 replayed", "RPC_AfterJoin 1"}));
}

TEST_F(RoomServiceOverSockets, ADroppedPlayerKeepsItsSeatForItsKeyOnly) {
  StartServer();
  auto* master = Greeted("master");
  auto* cut = Greeted("cut");
  auto* closer = Greeted("closer");
  ASSERT_TRUE(master && cut && closer);
  net::RoomOptions options;
  // A minute is far longer than the test should take, so the seats do not expire before their
  // owners return.
  options.playerTtlMs = 60000;
  ASSERT_TRUE(master->Create("keep", options));
  ASSERT_TRUE(cut->Join("keep"));
  ASSERT_TRUE(closer->Join("keep"));
  // The key is copied now because Cut destroys the peer that holds it.
  const std::string cutKey = cut->Key();
  const std::string closerKey = closer->Key();

  // Neither leaves the room: one loses its socket, the other closes the WebSocket.
  Cut(cut);
  closer->Close();
  // Looks for each actor by number, because the two connections end independently and the server
  // may notice them in either order.
  for (const net::ActorNumber actor : {2, 3}) {
    const auto left = master->Next<net::PlayerLeft>([&](const auto& m) { return m.actor == actor; });
    ASSERT_TRUE(left) << "actor " << actor;
    // Inactive means the seat is kept for a return instead of being given up.
    EXPECT_TRUE(left->inactive);
  }

  // Greeted makes a new key for this peer, so it has no seat in the room even though the room
  // exists.
  auto* stranger = Greeted("stranger");
  ASSERT_TRUE(stranger);
  stranger->Send(net::RejoinRoom{"keep"});
  const auto refused = stranger->Next<net::OperationFailed>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, ErrorCode::NoSeatToRejoin);

  const std::vector<std::pair<std::string, net::ActorNumber>> returning = {{cutKey, 2}, {closerKey, 3}};
  for (const auto& [key, actor] : returning) {
    // The nickname differs from the original one, so only the key can lead the server to the old
    // seat and its actor number.
    auto* back = Greeted("back", key);
    ASSERT_TRUE(back);
    back->Send(net::RejoinRoom{"keep"});
    const auto rejoined = back->Next<net::Joined>();
    ASSERT_TRUE(rejoined);
    EXPECT_EQ(rejoined->localActor, actor);
    EXPECT_TRUE(rejoined->rejoined);
    // The master hears of the player taking its seat back, not of a new player.
    EXPECT_TRUE(master->Next<net::PlayerEntered>(
        [&](const auto& m) { return m.player.actor == actor && m.returned; }));
  }
}

TEST_F(RoomServiceOverSockets, BadInputIsRefusedAndNeverReachesTheOtherPeer) {
  StartServer({"--max-frame-bytes", "4096", "--max-text", "64"});
  auto* sender = Greeted("sender");
  auto* other = Greeted("other");
  ASSERT_TRUE(sender && other);
  ASSERT_TRUE(sender->Create("guarded"));
  ASSERT_TRUE(other->Join("guarded"));

  // A valid action followed by two bytes that do not form a complete message. The length is given
  // explicitly so that exactly those two bytes are appended.
  std::string goodThenBroken =
      net::EncodeFrame(net::ClientMessage{Action("RPC_BeforeFault", ActionTarget::All)});
  goodThenBroken += std::string("\x05\x08", 2);
  struct Case {
    const char* what;
    std::string frame;
    ErrorCode code;
    std::vector<std::string> reachesOther;
  };
  // Sizes are chosen against the limits set above: 40000 bytes against 4096 for a frame, and 65
  // characters against 64 for a text. reachesOther lists the actions the other peer should still
  // get from the bad frame.
  const std::vector<Case> cases = {
      {"a message running past its frame", std::string("\x05\x08\x01", 3), ErrorCode::MalformedMessage, {}},
      {"a frame over the size limit", std::string(40000, '\x01'), ErrorCode::FrameTooLarge, {}},
      {"an unknown message kind", std::string("\x02\xc8\x01", 3), ErrorCode::UnknownMessageKind, {}},
      {"a text over the limit",
       net::EncodeFrame(
           net::ClientMessage{Action("RPC_SyncAllTime", ActionTarget::All, {std::string(65, 't')})}),
       ErrorCode::TextTooLong,
       {}},
      {"a good message ahead of a fault still goes in",
       goodThenBroken,
       ErrorCode::MalformedMessage,
       {"RPC_BeforeFault"}},
  };
  std::vector<std::string> expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    sender->SendFrame(c.frame);
    const auto refused = sender->Next<net::Refused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, c.code) << refused->reason;
    // The same connection is used again, which shows that a refusal does not end it.
    sender->Send(Action("RPC_After", ActionTarget::AllViaServer, {static_cast<int32_t>(i)}));
    // RPC_After follows the bad frame through the room, so anything that frame had let through
    // would already be in the other peer's list.
    ASSERT_TRUE(other->PumpUntil([&] { return HasAction(*other, "RPC_After", static_cast<int32_t>(i)); }));
    expected.insert(expected.end(), c.reachesOther.begin(), c.reachesOther.end());
    expected.push_back("RPC_After");
  }
  std::vector<std::string> names;
  for (const auto& action : other->Actions()) names.push_back(action.name);
  // The full list is four times RPC_After, then RPC_BeforeFault, then the last RPC_After. An extra
  // name at any place means that refused input got through.
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(sender->PumpUntil(
      [&] { return HasAction(*sender, "RPC_After", static_cast<int32_t>(cases.size() - 1)); }));
}

TEST_F(RoomServiceOverSockets, AFloodOverTheRateIsCutShortAndTheRoomCarriesOn) {
  StartServer({"--rate", "1", "--burst", "10"});
  auto* flooder = Greeted("flooder");
  auto* other = Greeted("other");
  ASSERT_TRUE(flooder && other);
  ASSERT_TRUE(flooder->Create("flooded"));
  ASSERT_TRUE(other->Join("flooded"));

  // All 100 actions travel in a single frame, so the limit has to cut in between messages inside a
  // frame.
  std::string flood;
  for (int32_t k = 0; k < 100; ++k) {
    net::AppendMessage(flood, net::ClientMessage{Action("RPC_Flood", ActionTarget::AllViaServer, {k})});
  }
  flooder->SendFrame(flood);
  const auto refused = flooder->Next<net::Refused>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, ErrorCode::RateLimited);

  // Sent from the other connection, so it does not depend on what the flooder has left of its
  // allowance.
  other->Send(Action("RPC_StillHere", ActionTarget::AllViaServer, {1}));
  ASSERT_TRUE(other->PumpUntil([&] { return HasAction(*other, "RPC_StillHere", 1); }));
  ASSERT_TRUE(flooder->PumpUntil([&] { return HasAction(*flooder, "RPC_StillHere", 1); }));
  // What got through is the start of the flood, within the burst.
  const auto through = ArgsOf(other->Actions(), "RPC_Flood");
  ASSERT_GE(through.size(), 1u);
  EXPECT_LE(through.size(), 10u);
  // What got through must be an unbroken run from the start: 8 deliveries have to be 0 to 7, with
  // no later action slipping in after a dropped one.
  for (size_t k = 0; k < through.size(); ++k) EXPECT_EQ(through[k], static_cast<int32_t>(k));
}

TEST_F(RoomServiceOverSockets, AReaderThatFallsBehindIsDroppedOnceItsSendQueueIsFull) {
  // The queue is limited to 256 KiB while the text, frame and rate limits are set high, so that
  // the queue is what the traffic below runs into.
  StartServer({"--send-queue-bytes", "262144", "--max-text", "60000", "--max-frame-bytes", "1000000",
               "--rate", "100000", "--burst", "100000", "--byte-rate", "100000000", "--byte-burst", "100000000"});
  auto* master = Greeted("master");
  ASSERT_TRUE(master);
  ASSERT_TRUE(master->Create("slow"));
  RawWebSocket stalled;
  ASSERT_TRUE(stalled.Open(server_->Port(), 4096));
  std::string greeting;
  net::AppendMessage(greeting,
                     net::ClientMessage{net::Hello{net::kProtocolVersion, NewUserKey(), "stalled"}});
  // Hello and join go out together, because this client does not read the welcome or any other
  // answer.
  net::AppendMessage(greeting, net::ClientMessage{net::JoinRoom{"slow"}});
  ASSERT_TRUE(stalled.SendBinary(greeting));
  // Once the master sees the player enter, the stalled client is in the room as actor 2 and the
  // traffic will be addressed to it.
  ASSERT_TRUE(master->Next<net::PlayerEntered>());

  // Far more than the socket buffers and the queue hold, to a peer that never reads.
  const std::string frame = net::EncodeFrame(net::ClientMessage{
      Action("RPC_DiscardCard", ActionTarget::All, {int32_t{0}, std::string(50000, 'c')})});
  // 300 frames of over 50000 bytes come to more than 15 million bytes, about 57 times the queue.
  // The target All leaves out the sender, so the master does not have to read them back.
  for (int i = 0; i < 300; ++i) master->SendFrame(frame);
  const auto left = master->Next<net::PlayerLeft>({}, 10s);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->actor, 2);

  const auto metrics = HttpGet(server_->Port(), "/metrics");
  ASSERT_TRUE(metrics);
  // The newline in the search text pins the count to exactly 1; without it, 10 would match as
  // well.
  EXPECT_NE(metrics->body.find("wabah_refusals_total{reason=\"SendQueueFull\"} 1\n"), std::string::npos);
  // The answer to this ping shows that the master's own connection outlived the drop.
  master->Send(net::Ping{42});
  const auto pong = master->Next<net::Pong>();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->clientTimeUs, 42u);
}

TEST_F(RoomServiceOverSockets, APeerThatMissesTheHeartbeatIsDroppedWhileAnAnsweringOneStays) {
  StartServer({"--idle-timeout-ms", "300"});
  auto* master = Greeted("master");
  ASSERT_TRUE(master);
  ASSERT_TRUE(master->Create("heartbeat"));
  // The raw client never reads, so it never answers the server's pings.
  RawWebSocket silent;
  ASSERT_TRUE(silent.Open(server_->Port(), 1 << 16));
  std::string greeting;
  net::AppendMessage(greeting, net::ClientMessage{net::Hello{net::kProtocolVersion, NewUserKey(), "silent"}});
  net::AppendMessage(greeting, net::ClientMessage{net::JoinRoom{"heartbeat"}});
  ASSERT_TRUE(silent.SendBinary(greeting));
  // Seeing the player enter first makes sure that the departure below is a drop from the room and
  // not a failed join.
  ASSERT_TRUE(master->Next<net::PlayerEntered>());

  const auto left = master->Next<net::PlayerLeft>();
  ASSERT_TRUE(left);
  EXPECT_EQ(left->actor, 2);
  // The master sent nothing for longer than the timeout too, but its transport answered the pings.
  master->Send(net::Ping{7});
  EXPECT_TRUE(master->Next<net::Pong>());
  EXPECT_FALSE(master->IsClosed());
}

}  // namespace
}  // namespace wabah::socket_test
