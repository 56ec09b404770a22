// Three wabah-servers sharing one Redis room directory, over real sockets: a real redis-server of
// the test's own on a loopback port.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/room_client.h"
#include "socket/redis_process.h"
#include "socket/server_process.h"
#include "socket/socket_peer.h"

namespace wabah::socket_test {
namespace {

using namespace std::chrono_literals;
using net::ErrorCode;

// The game's room client over the native transport, with a host that keeps only its log and a
// listener that writes down every notification.
class ClientPeer final : public net::RoomHost, public net::RoomListener {
 public:
  explicit ClientPeer(std::shared_ptr<net::NetworkThreads> threads) {
    auto transport = std::make_unique<net::WebSocketTransport>(
        net::WebSocketTransport::Options{.threads = std::move(threads)});
    transport_ = transport.get();
    client_ = std::make_unique<net::RoomClient>(std::move(transport), *this);
    client_->AddListener(*this);
  }

  net::RoomClient& Client() { return *client_; }

  // Connects to `url` as `nickname` and waits until the client says it is connected.
  bool ConnectTo(const std::string& url, const std::string& nickname) {
    net::ConnectSettings settings;
    settings.serverUrl = url;
    settings.nickname = nickname;
    return client_->ConnectUsingSettings(settings) && PumpUntil([&] { return client_->IsConnected(); });
  }

  // Runs the client's frames until `done` holds or the deadline passes.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
      client_->Pump(std::chrono::steady_clock::now());
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      transport_->WaitForEvents(2ms);
    }
  }

  std::vector<std::string> events;
  std::vector<std::string> log;

 private:
  void Log(std::string_view line) override { log.emplace_back(line); }
  void LoadScene(int32_t) override {}
  net::NetIdentity* CreateFromTemplate(const std::string&, float, float, float, net::ViewId) override {
    return nullptr;
  }
  void Destroy(net::NetIdentity&) override {}
  net::NetIdentity* FindIdentityInScene(net::ViewId) override { return nullptr; }

  void OnConnected() override { events.push_back("connected"); }
  void OnDisconnected(net::DisconnectCause cause) override {
    events.push_back("disconnected " + std::string(net::DisconnectCauseName(cause)));
  }
  void OnJoinedRoom() override { events.push_back("joined " + client_->RoomName()); }
  void OnJoinRoomFailed(ErrorCode code, const std::string& message) override {
    events.push_back("join failed " + std::to_string(static_cast<int>(code)) + ": " + message);
  }
  void OnCreateRoomFailed(ErrorCode code, const std::string& message) override {
    events.push_back("create failed " + std::to_string(static_cast<int>(code)) + ": " + message);
  }

  net::WebSocketTransport* transport_ = nullptr;
  std::unique_ptr<net::RoomClient> client_;
};

class ThreeServers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(redis_.Ready()) << "redis-server did not start (scripts/install-packages installs it)";
    for (int i = 0; i < 3; ++i) StartServer(i);
  }

  // Server `i` again on its port when it ran before.
  void StartServer(int i) {
    if (servers_.size() <= static_cast<size_t>(i)) servers_.resize(i + 1);
    const uint16_t port = servers_[i] ? servers_[i]->Port() : FreeLoopbackPort();
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/ws";
    servers_[i] = std::make_unique<ServerProcess>(std::vector<std::string>{
        "--port", std::to_string(port), "--threads", "2", "--connections-per-thread", "1", "--redis", redis_.Url(), "--public-url", url});
    ASSERT_TRUE(servers_[i]->Started()) << servers_[i]->Error();
  }

  SocketPeer* Greeted(int server, const std::string& nickname, std::string key = NewUserKey()) {
    return GreetedAt(servers_[server]->WebSocketUrl(), nickname, std::move(key));
  }

  SocketPeer* GreetedAt(const std::string& url, const std::string& nickname, std::string key) {
    peers_.push_back(std::make_unique<SocketPeer>(threads_, std::move(key)));
    if (!peers_.back()->ConnectAndGreet(url, nickname)) return nullptr;
    return peers_.back().get();
  }

  // Where a failed operation says the room lives: the address and the room's name.
  static std::optional<std::pair<std::string, std::string>> Elsewhere(const net::OperationFailed& failed) {
    if (failed.code != ErrorCode::RoomOnAnotherServer) return std::nullopt;
    const auto hash = failed.message.find('#');
    if (hash == std::string::npos) return std::nullopt;
    std::string name;
    const std::string encoded = failed.message.substr(hash + 1);
    for (size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] == '%' && i + 2 < encoded.size()) {
        name.push_back(static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      } else {
        name.push_back(encoded[i]);
      }
    }
    return std::make_pair(failed.message.substr(0, hash), name);
  }

  RedisProcess redis_;
  std::vector<std::unique_ptr<ServerProcess>> servers_;
  std::shared_ptr<net::NetworkThreads> threads_ = std::make_shared<net::NetworkThreads>(2);
  std::vector<std::unique_ptr<SocketPeer>> peers_;
};

TEST_F(ThreeServers, ARoomCreatedOnOneIsJoinedFromAnotherThroughTheAddressItGives) {
  auto* creator = Greeted(0, "creator");
  ASSERT_TRUE(creator && creator->Create("Ruang Jakarta"));
  auto* visitor = Greeted(1, "visitor");
  ASSERT_TRUE(visitor);
  visitor->Send(net::JoinRoom{"Ruang Jakarta"});
  const auto failed = visitor->Next<net::OperationFailed>();
  ASSERT_TRUE(failed);
  const auto where = Elsewhere(*failed);
  ASSERT_TRUE(where) << failed->message;
  EXPECT_EQ(where->first, servers_[0]->WebSocketUrl());
  EXPECT_EQ(where->second, "Ruang Jakarta");

  auto* moved = GreetedAt(where->first, "visitor", NewUserKey());
  ASSERT_TRUE(moved);
  const auto joined = moved->Join(where->second);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room.players.size(), 2u);
  // A name nobody holds is not found on any of them.
  visitor->Send(net::JoinRoom{"Ruang Bandung"});
  const auto missing = visitor->Next<net::OperationFailed>();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, ErrorCode::RoomNotFound);
}

TEST_F(ThreeServers, ARandomJoinFindsAnOpenRoomOnAnyServer) {
  auto* host = Greeted(2, "host");
  ASSERT_TRUE(host && host->Create("only open one"));
  auto* hidden = Greeted(1, "hidden");
  ASSERT_TRUE(hidden && hidden->Create("hidden", net::RoomOptions{.maxPlayers = 0, .open = true, .visible = false}));
  for (int server : {0, 1}) {
    auto* seeker = Greeted(server, "seeker");
    ASSERT_TRUE(seeker);
    seeker->Send(net::JoinRandomRoom{});
    const auto failed = seeker->Next<net::OperationFailed>();
    ASSERT_TRUE(failed) << server;
    const auto where = Elsewhere(*failed);
    ASSERT_TRUE(where) << failed->message;
    EXPECT_EQ(where->first, servers_[2]->WebSocketUrl());
    EXPECT_EQ(where->second, "only open one");
  }
  // On the room's own server the random join takes it at once.
  auto* local = Greeted(2, "local");
  ASSERT_TRUE(local);
  local->Send(net::JoinRandomRoom{});
  const auto joined = local->Next<net::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room.name, "only open one");
}

TEST_F(ThreeServers, NamesStayUniqueWhenAllThreeCreateThemAtOnce) {
  std::vector<SocketPeer*> creators;
  for (int server = 0; server < 3; ++server) {
    for (int k = 0; k < 3; ++k) creators.push_back(Greeted(server, "c"));
  }
  for (auto* creator : creators) ASSERT_TRUE(creator);
  // Each of three rounds: every creator asks for the same name at once.
  for (int round = 0; round < 3; ++round) {
    const std::string name = "contested " + std::to_string(round);
    for (auto* creator : creators) creator->Send(net::CreateRoom{name, {}});
    int created = 0;
    int taken = 0;
    for (auto* creator : creators) {
      const size_t answered = creator->CountOf<net::Joined>() + creator->CountOf<net::OperationFailed>();
      ASSERT_TRUE(creator->PumpUntil([&] {
        return creator->CountOf<net::Joined>() + creator->CountOf<net::OperationFailed>() > answered;
      }));
      if (const auto failed = creator->Next<net::OperationFailed>({}, 0ms)) {
        EXPECT_EQ(failed->code, ErrorCode::RoomNameTaken) << failed->message;
        ++taken;
      }
    }
    // Only once every creator has its answer does the winner leave, which frees the name.
    for (auto* creator : creators) {
      if (!creator->Next<net::Joined>({}, 0ms)) continue;
      ++created;
      creator->Send(net::LeaveRoom{});
      ASSERT_TRUE(creator->Next<net::LeftRoom>());
    }
    EXPECT_EQ(created, 1) << name;
    EXPECT_EQ(taken, 8) << name;
  }
}

TEST_F(ThreeServers, AfterItsServerDiesARoomIsGoneFromEveryOtherWithAClearMessage) {
  const std::string key = NewUserKey();
  auto* player = Greeted(0, "player", key);
  ASSERT_TRUE(player && player->Create("short lived", net::RoomOptions{.maxPlayers = 0, .open = true, .visible = true,
                                                                        .playerTtlMs = 60000, .emptyTtlMs = 60000}));
  servers_[0]->Kill();
  StartServer(0);  // the same address, a new process without the room
  auto* back = Greeted(1, "player", key);
  ASSERT_TRUE(back);
  // Within seconds the dead server's rooms drop out of the directory.
  std::optional<net::OperationFailed> failed;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    back->Send(net::RejoinRoom{"short lived", std::nullopt});
    failed = back->Next<net::OperationFailed>();
    if (failed && failed->code != ErrorCode::RoomOnAnotherServer) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ErrorCode::RoomNotFound);
  EXPECT_EQ(failed->message, "No room named short lived");
}

TEST_F(ThreeServers, AClientSentToARoomServerThatCannotBeReachedIsToldSoAndCarriesOnFromTheFirst) {
  // A server whose directory entry gives an address nothing listens on: its rooms are listed for
  // the others, but nobody sent there gets in.
  const std::string nowhere = "ws://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/ws";
  ServerProcess misaddressed({"--threads", "2", "--redis", redis_.Url(), "--public-url", nowhere});
  ASSERT_TRUE(misaddressed.Started()) << misaddressed.Error();
  auto* host = GreetedAt(misaddressed.WebSocketUrl(), "host", NewUserKey());
  ASSERT_TRUE(host && host->Create("Ruang Jauh"));

  struct Case {
    std::string what;
    std::function<bool(net::RoomClient&)> request;
  };
  const Case cases[] = {
      {"by name", [](net::RoomClient& c) { return c.JoinRoom("Ruang Jauh"); }},
      {"at random", [](net::RoomClient& c) { return c.JoinRandomRoom(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientPeer peer(threads_);
    ASSERT_TRUE(peer.ConnectTo(servers_[0]->WebSocketUrl(), "pejalan"));
    ASSERT_TRUE(c.request(peer.Client()));
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.events.size() >= 2; }));
    EXPECT_TRUE(peer.Client().IsConnected());
    EXPECT_FALSE(peer.Client().InRoom());

    // Back on the first server: a room made now lives there. Hidden, so that the next case's
    // random join does not find it.
    const std::string near = "Ruang Dekat " + c.what;
    net::RoomOptions hidden;
    hidden.visible = false;
    ASSERT_TRUE(peer.Client().CreateRoom(near, hidden));
    ASSERT_TRUE(peer.PumpUntil([&] { return peer.events.size() >= 3; }));
    // The game saw no disconnection on the way, only the request fail.
    EXPECT_EQ(peer.events, (std::vector<std::string>{
                               "connected", "join failed 21: The server of room Ruang Jauh cannot be reached",
                               "joined " + near}));
    auto* neighbour = Greeted(0, "tetangga");
    ASSERT_TRUE(neighbour);
    EXPECT_TRUE(neighbour->Join(near));
  }
}

TEST_F(ThreeServers, APlayerBackAtItsRoomsRestartedServerIsToldAtOnceThatTheRoomIsGone) {
  ClientPeer player(threads_);
  ASSERT_TRUE(player.ConnectTo(servers_[0]->WebSocketUrl(), "pemain"));
  net::RoomOptions kept;
  kept.playerTtlMs = 60000;
  kept.emptyTtlMs = 60000;
  ASSERT_TRUE(player.Client().CreateRoom("short lived", kept));
  ASSERT_TRUE(player.PumpUntil([&] { return player.Client().InRoom(); }));

  servers_[0]->Kill();
  ASSERT_TRUE(player.PumpUntil([&] { return !player.Client().IsConnected(); }));
  // The same address, a new process without the room, while the directory still lists the room
  // under the process that died there.
  StartServer(0);
  ASSERT_TRUE(player.Client().ReconnectAndRejoin());
  ASSERT_TRUE(player.PumpUntil([&] { return player.events.size() >= 5; }))
      << ::testing::PrintToString(player.events);
  // Nor does a random join find it there.
  ASSERT_TRUE(player.Client().JoinRandomRoom());
  ASSERT_TRUE(player.PumpUntil([&] { return player.events.size() >= 6; }))
      << ::testing::PrintToString(player.events);
  EXPECT_EQ(player.events,
            (std::vector<std::string>{"connected", "joined short lived", "disconnected ConnectionLost",
                                      "connected", "join failed 21: No room named short lived",
                                      "join failed 24: No open room with a free place"}));
  EXPECT_TRUE(player.Client().IsConnected());
}

TEST_F(ThreeServers, APlayerWhoseRoomsServerIsGoneForGoodIsToldSoByTheServerItCameFrom) {
  auto* host = Greeted(0, "host");
  ASSERT_TRUE(host && host->Create("Ruang Hilang"));
  ClientPeer player(threads_);
  ASSERT_TRUE(player.ConnectTo(servers_[1]->WebSocketUrl(), "pemain"));
  ASSERT_TRUE(player.Client().JoinRoom("Ruang Hilang"));
  ASSERT_TRUE(player.PumpUntil([&] { return player.Client().InRoom(); }));

  servers_[0]->Kill();
  ASSERT_TRUE(player.PumpUntil([&] { return !player.Client().IsConnected(); }));
  // As the game's reconnect watcher does, once per interval: the first try goes to the room's
  // server and finds nothing there, the second to the server the player came from.
  for (const char* ending : {"disconnected ConnectFailed", "join failed 21: "}) {
    const size_t seen = player.events.size();
    ASSERT_TRUE(player.Client().ReconnectAndRejoin());
    ASSERT_TRUE(player.PumpUntil([&] {
      return player.events.size() > seen && player.events.back().rfind(ending, 0) == 0;
    })) << ::testing::PrintToString(player.events);
  }
  EXPECT_EQ(std::vector<std::string>(player.events.begin(), player.events.end() - 1),
            (std::vector<std::string>{"connected", "joined Ruang Hilang", "disconnected ConnectionLost",
                                      "disconnected ConnectFailed", "connected"}));
  // Told either that the room's server cannot be reached, or, once the directory has dropped
  // the dead server, that there is no such room.
  EXPECT_TRUE(player.events.back() == "join failed 21: The server of room Ruang Hilang cannot be reached" ||
              player.events.back() == "join failed 21: No room named Ruang Hilang")
      << player.events.back();
  EXPECT_TRUE(player.Client().IsConnected());
}

}  // namespace
}  // namespace wabah::socket_test
