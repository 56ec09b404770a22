// The room service over real sockets against clients that try to take more than their share:
// rooms parked by one address, memory parked in logs, a join into a large log, options sent to
// be amplified, identities run out, and every refusal and drop reaching /metrics.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "socket/http_client.h"
#include "socket/raw_web_socket.h"
#include "socket/server_process.h"
#include "socket/socket_peer.h"

namespace wabah::socket_test {
namespace {

using net::ActionTarget;
using net::ErrorCode;

// Limits out of the way of tests that measure something else.
const std::vector<std::string> kFastSender = {"--rate", "1000000", "--burst", "1000000", "--byte-rate",
                                              "1000000000", "--byte-burst", "1000000000"};

class AbusedRoomService : public ::testing::Test {
 protected:
  void StartServer(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--threads", "2", "--connections-per-thread", "1"});
    server_ = std::make_unique<ServerProcess>(std::move(args));
    ASSERT_TRUE(server_->Started()) << server_->Error();
  }

  SocketPeer* Greeted(const std::string& nickname) {
    peers_.push_back(std::make_unique<SocketPeer>(threads_));
    if (!peers_.back()->ConnectAndGreet(server_->WebSocketUrl(), nickname)) return nullptr;
    return peers_.back().get();
  }

  std::string Metrics() {
    const auto response = HttpGet(server_->Port(), "/metrics");
    EXPECT_TRUE(response);
    return response ? response->body : std::string();
  }

  // The value of one sample of the exposition, -1 when missing.
  static double Sample(const std::string& metrics, const std::string& name) {
    std::istringstream lines(metrics);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind(name + " ", 0) == 0) return std::stod(line.substr(name.size() + 1));
    }
    return -1;
  }

  std::shared_ptr<net::NetworkThreads> threads_ = std::make_shared<net::NetworkThreads>(2);
  std::unique_ptr<ServerProcess> server_;
  std::vector<std::unique_ptr<SocketPeer>> peers_;
};

net::ActionArgs SevenKilobytes() { return net::ActionArgs(7, std::string(1000, 'x')); }

TEST_F(AbusedRoomService, OneAddressCannotParkTheServersRooms) {
  StartServer({"--max-rooms", "20", "--max-rooms-per-address", "5"});
  auto* attacker = Greeted("attacker");
  ASSERT_TRUE(attacker);

  attacker->Send(net::CreateRoom{"forever", {.emptyTtlMs = INT32_MAX}});
  auto failed = attacker->Next<net::OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ErrorCode::TtlOutOfRange);

  // Create and leave, as fast as the server answers, until refused.
  size_t parked = 0;
  for (; parked < 20; ++parked) {
    attacker->Send(net::CreateRoom{"r" + std::to_string(parked), {.emptyTtlMs = 600000}});
    attacker->Send(net::LeaveRoom{});
    ASSERT_TRUE(attacker->PumpUntil([&] {
      return attacker->CountOf<net::LeftRoom>() > parked || attacker->CountOf<net::OperationFailed>() > 1;
    }));
    if (attacker->CountOf<net::OperationFailed>() > 1) break;
  }
  EXPECT_EQ(parked, 5u);
  failed = attacker->Next<net::OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ErrorCode::RoomQuotaReached);

  const auto metrics = Metrics();
  EXPECT_EQ(Sample(metrics, "wabah_rooms"), 5) << "the server is far from full";
  EXPECT_GE(Sample(metrics, "wabah_refusals_total{reason=\"RoomQuotaReached\"}"), 1);
  EXPECT_EQ(Sample(metrics, "wabah_refusals_total{reason=\"TooManyRooms\"}"), 0);
}

TEST_F(AbusedRoomService, MemoryParkedInLogsByClientsWhoLeftStaysWithinTheServersBudget) {
  constexpr double kBudget = 8e6;
  auto args = kFastSender;
  args.insert(args.end(), {"--max-kept-bytes", "8000000"});
  StartServer(args);
  const double residentBefore = Sample(Metrics(), "process_resident_memory_bytes");

  // Twelve clients try to park 700 actions of 7 KB each (about 60 MB) in rooms they then leave.
  const std::string frame = net::EncodeFrame(
      net::ClientMessage{net::SendAction{1, "RPC_Note", ActionTarget::AllBuffered, SevenKilobytes()}});
  int refusedForMemory = 0;
  for (int client = 0; client < 12; ++client) {
    auto* peer = Greeted("parker");
    ASSERT_TRUE(peer);
    ASSERT_TRUE(peer->Create("parked" + std::to_string(client), {.emptyTtlMs = 600000}));
    for (int i = 0; i < 700; ++i) peer->SendFrame(frame);
    // Each action is answered: a stream number or a refusal.
    ASSERT_TRUE(peer->PumpUntil([&] { return peer->CountOf<net::Sequenced>() + peer->CountOf<net::Refused>() == 700; },
                                10s));
    for (const auto& message : peer->Received()) {
      const auto* refused = std::get_if<net::Refused>(&message);
      if (refused && refused->code == ErrorCode::ServerMemoryFull) ++refusedForMemory;
    }
    peer->Send(net::LeaveRoom{});
    ASSERT_TRUE(peer->Next<net::LeftRoom>());
  }
  EXPECT_GT(refusedForMemory, 12 * 700 / 2);

  const auto metrics = Metrics();
  EXPECT_EQ(Sample(metrics, "wabah_rooms"), 12);
  EXPECT_LE(Sample(metrics, "wabah_kept_bytes"), kBudget);
  EXPECT_GT(Sample(metrics, "wabah_kept_bytes"), kBudget * 0.9) << "the budget is used, not wasted";
  EXPECT_EQ(Sample(metrics, "wabah_kept_bytes_budget"), kBudget);
  if (!ServerSanitized()) {
    EXPECT_LT(Sample(metrics, "process_resident_memory_bytes") - residentBefore, 3 * kBudget);
  }
}

TEST_F(AbusedRoomService, AJoinerReceivesALogFourTimesItsSendQueueAndThenLiveTraffic) {
  auto args = kFastSender;
  args.insert(args.end(), {"--send-queue-bytes", "1048576"});
  StartServer(args);
  auto* master = Greeted("master");
  ASSERT_TRUE(master);
  ASSERT_TRUE(master->Create("big", {.emptyTtlMs = 60000}));
  const std::string frame = net::EncodeFrame(
      net::ClientMessage{net::SendAction{1, "RPC_Note", ActionTarget::AllBuffered, SevenKilobytes()}});
  constexpr size_t kLogged = 600;  // about 4.3 MB
  for (size_t i = 0; i < kLogged; ++i) master->SendFrame(frame);
  ASSERT_TRUE(master->PumpUntil([&] { return master->CountOf<net::Sequenced>() == kLogged; }));

  auto* joiner = Greeted("joiner");
  ASSERT_TRUE(joiner);
  ASSERT_TRUE(joiner->Join("big"));
  ASSERT_TRUE(joiner->Next<net::CaughtUp>({}, 20s));
  master->Send(net::SendAction{1, "RPC_Live", ActionTarget::All, {int32_t{1}}});
  ASSERT_TRUE(joiner->Next<net::ActionDelivered>([](const auto& a) { return a.name == "RPC_Live"; }));
  EXPECT_FALSE(joiner->IsClosed());

  const auto actions = joiner->Actions();
  ASSERT_EQ(actions.size(), kLogged + 1);
  for (size_t i = 0; i < kLogged; ++i) {
    EXPECT_TRUE(actions[i].replayed);
    EXPECT_EQ(actions[i].sequence, i + 1);
  }
  EXPECT_EQ(Sample(Metrics(), "wabah_refusals_total{reason=\"SendQueueFull\"}"), 0);
}

TEST_F(AbusedRoomService, OptionChangesComeOnlyFromTheMasterAndCarryOnlyWhatChanged) {
  StartServer();
  auto* master = Greeted("master");
  auto* member = Greeted("member");
  ASSERT_TRUE(master && member);
  net::RoomProperties large;
  for (int i = 0; i < 31; ++i) large["p" + std::to_string(i)] = std::string(1000, 'v');
  ASSERT_TRUE(master->Create("options", {.properties = large}));
  ASSERT_TRUE(member->Join("options"));

  // A member's change is refused and reaches nobody.
  for (int i = 0; i < 50; ++i) member->Send(net::SetRoomOptions{.properties = {{"k", std::to_string(i)}}});
  ASSERT_TRUE(member->PumpUntil([&] { return member->CountOf<net::Refused>() == 50; }));
  for (const auto& message : member->Received()) {
    if (const auto* refused = std::get_if<net::Refused>(&message)) {
      EXPECT_EQ(refused->code, ErrorCode::NotMaster);
    }
  }

  // The master's changes reach every member as what changed, not as all the options.
  for (int i = 0; i < 50; ++i) master->Send(net::SetRoomOptions{.properties = {{"turn", std::to_string(i)}}});
  ASSERT_TRUE(member->PumpUntil([&] { return member->CountOf<net::RoomOptionsChanged>() == 50; }));
  size_t bytes = 0;
  for (const auto& message : member->Received()) {
    if (const auto* changed = std::get_if<net::RoomOptionsChanged>(&message)) {
      EXPECT_EQ(changed->properties.size(), 1u);
      bytes += net::EncodeFrame(message).size();
    }
  }
  EXPECT_LT(bytes, 50u * 64) << "50 changes of one short property";
  EXPECT_TRUE(master->PumpUntil([&] { return master->CountOf<net::RoomOptionsChanged>() == 50; }));
}

TEST_F(AbusedRoomService, JoinsPastTheActorLimitAreRefusedAndTheLastActorCanStillCreateObjects) {
  StartServer(kFastSender);
  auto* host = Greeted("host");
  auto* churn = Greeted("churn");
  ASSERT_TRUE(host && churn);
  ASSERT_TRUE(host->Create("crowd"));
  // Actors 2 to 4094 join and leave for good, in batches to spare round trips.
  constexpr int kCycles = net::kMaxActorNumber - 2;
  std::string batch;
  for (int i = 1; i <= kCycles; ++i) {
    net::AppendMessage(batch, net::ClientMessage{net::JoinRoom{"crowd"}});
    net::AppendMessage(batch, net::ClientMessage{net::LeaveRoom{}});
    if (i % 200 == 0 || i == kCycles) {
      churn->SendFrame(batch);
      batch.clear();
    }
  }
  ASSERT_TRUE(churn->PumpUntil([&] { return churn->CountOf<net::LeftRoom>() == size_t{kCycles}; }, 30s));
  churn->Send(net::JoinRoom{"crowd"});
  const auto joined =
      churn->Next<net::Joined>([](const net::Joined& j) { return j.localActor == net::kMaxActorNumber; });
  ASSERT_TRUE(joined);

  const net::ViewId view = (static_cast<net::ViewId>(net::kMaxActorNumber) << net::kCreatedViewShift) | 1;
  churn->Send(net::CreateObject{view, "Prefabs/Pawn", 0, 0, 0});
  const auto created = host->Next<net::ObjectCreated>();
  ASSERT_TRUE(created);
  EXPECT_EQ(created->view, view);
  EXPECT_EQ(churn->CountOf<net::Refused>(), 0u);

  auto* late = Greeted("late");
  ASSERT_TRUE(late);
  late->Send(net::JoinRoom{"crowd"});
  const auto failed = late->Next<net::OperationFailed>();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ErrorCode::ActorLimitReached);
}

TEST_F(AbusedRoomService, EveryRefusalCloseAndDropIsCountedInMetricsByReason) {
  StartServer({"--idle-timeout-ms", "400", "--hello-timeout-ms", "300", "--request-timeout-ms", "300",
               "--max-connections-per-address", "8"});
  const uint16_t port = server_->Port();

  // A frame the client failed to mask breaks the WebSocket protocol.
  RawWebSocket unmasked;
  ASSERT_TRUE(unmasked.Open(port, 1 << 16));
  ASSERT_TRUE(unmasked.SendRaw("\x82\x0bhello world"));
  EXPECT_TRUE(unmasked.WaitClosed(2000));

  // A frame announcing 5 MiB is cut off before it arrives; one that does arrive in full, too.
  RawWebSocket announced;
  ASSERT_TRUE(announced.Open(port, 1 << 16));
  std::string header = {'\x82', static_cast<char>(0x80 | 127)};
  for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<char>(((uint64_t{5} << 20) >> shift) & 0xff));
  header.append(4, '\0');
  ASSERT_TRUE(announced.SendRaw(header));
  EXPECT_TRUE(announced.WaitClosed(2000));
  RawWebSocket giant;
  ASSERT_TRUE(giant.Open(port, 1 << 16));
  giant.SendBinary(std::string(5 << 20, 'g'));  // the server may close while it is still being sent
  EXPECT_TRUE(giant.WaitClosed(5000));

  // A handshake in a WebSocket version the server does not speak.
  RawWebSocket oldVersion;
  EXPECT_FALSE(oldVersion.Open(port, 1 << 16, 8));

  // Said hello, then never reads, so never answers a ping.
  RawWebSocket silent;
  ASSERT_TRUE(silent.Open(port, 1 << 16));
  std::string hello;
  net::AppendMessage(hello, net::ClientMessage{net::Hello{net::kProtocolVersion, NewUserKey(), "silent"}});
  ASSERT_TRUE(silent.SendBinary(hello));

  // Answers pings (its transport does) but never says hello.
  SocketPeer mute(threads_);
  ASSERT_TRUE(mute.Connect(server_->WebSocketUrl()));
  ASSERT_TRUE(mute.PumpUntil([&] { return mute.IsClosed(); }, 3s));
  const auto helloFailure = mute.Next<net::OperationFailed>({}, 0ms);
  ASSERT_TRUE(helloFailure);
  EXPECT_EQ(helloFailure->code, ErrorCode::HelloTimeout);

  // Text that is not UTF-8.
  SocketPeer garbled(threads_);
  ASSERT_TRUE(garbled.Connect(server_->WebSocketUrl()));
  garbled.Send(net::Hello{net::kProtocolVersion, NewUserKey(), "\xff\xfe"});
  const auto refused = garbled.Next<net::Refused>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, ErrorCode::TextNotUtf8);

  // HTTP over its limits: headers too large, a body too large, a request too slow.
  const auto tooLong = HttpExchange(port, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " +
                                              std::string(10000, 'p') + "\r\n\r\n");
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 431);
  const auto tooLarge = HttpExchange(port, "POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
  const auto slow = HttpExchange(port, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  EXPECT_FALSE(slow) << "closed without an answer once the request timeout passed";

  // More connections from one address than it may hold.
  std::vector<std::unique_ptr<RawWebSocket>> crowd;
  int refusedConnections = 0;
  for (int i = 0; i < 10; ++i) {
    crowd.push_back(std::make_unique<RawWebSocket>());
    if (!crowd.back()->Open(port, 1 << 16)) ++refusedConnections;
  }
  EXPECT_GE(refusedConnections, 2);
  crowd.clear();

  // The server counts a close once it is done with the connection, which may be after the client
  // saw it closed: wait until every reason shows. On a loaded machine another of these short-lived
  // connections may miss a heartbeat or the hello deadline too, so most reasons count at least once.
  const auto closed = [](const char* reason) {
    return std::string("wabah_connections_closed_total{reason=\"") + reason + "\"}";
  };
  const auto refusals = [](const char* reason) { return std::string("wabah_refusals_total{reason=\"") + reason + "\"}"; };
  const std::vector<std::pair<std::string, double>> atLeast = {
      {closed("ProtocolError"), 1},      {closed("FrameOverReadLimit"), 2}, {closed("HandshakeFailed"), 1},
      {closed("HeartbeatMissed"), 1},    {closed("ClosedByService"), 1},    {closed("HttpHeaderTooLarge"), 1},
      {closed("HttpBodyTooLarge"), 1},   {closed("HttpTimeout"), 1},        {closed("TooManyConnections"), 2},
      {refusals("HelloTimeout"), 1},     {refusals("TextNotUtf8"), 1},
  };
  std::string metrics;
  const auto missing = [&] {
    std::string names;
    for (const auto& [sample, least] : atLeast) {
      if (Sample(metrics, sample) < least) names += " " + sample;
    }
    return names;
  };
  // A request for /metrics is a connection of this address too: refused while the server has not
  // yet let go of the crowd's, it is asked again.
  EXPECT_TRUE(mute.PumpUntil(
      [&] {
        const auto response = HttpGet(port, "/metrics");
        metrics = response ? response->body : std::string();
        return missing().empty();
      },
      10s))
      << "not counted:" << missing();
  // One connection each, counted once.
  EXPECT_EQ(Sample(metrics, closed("HttpHeaderTooLarge")), 1);
  EXPECT_EQ(Sample(metrics, closed("HttpBodyTooLarge")), 1);
  EXPECT_EQ(Sample(metrics, refusals("TextNotUtf8")), 1);
}

}  // namespace
}  // namespace wabah::socket_test
