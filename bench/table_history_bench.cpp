// What a long game's table history costs: a room that kept 2,000 table changes (cubes added and
// taken in every city, ends of turn), the bytes a peer with a fresh scene receives to rebuild its
// table from it, the time that peer takes to apply them to a freshly built game scene, and the
// server's memory per room for such a history (as the room counts it, and as the heap grew).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flow/game_table.h"
#include "net/net_identity.h"
#include "net/wire_codec.h"
#include "platform/app.h"
#include "scenes/board_config.h"
#include "scenes/game_scene_builder.h"
#include "scenes/game_scene_config.h"
#include "scenes/scene_view_ids.h"
#include "server/core/local_room_directory.h"
#include "server/core/room_service_core.h"

namespace wabah::server {
namespace {

constexpr int kHistoryItems = 2000;
constexpr int kGameScene = 1;
constexpr int kCities = 48;

using Clock = std::chrono::steady_clock;

// Keeps what one connection receives.
class Recorder : public CoreOutput {
 public:
  explicit Recorder(ConnectionId watched) : watched_(watched) {}
  void Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) override {
    for (ConnectionId id : recipients) {
      if (id == watched_) received.push_back(message);
    }
  }
  void Refusal(ConnectionId, net::ErrorCode, std::string_view) override {}
  void Close(ConnectionId, std::string_view) override {}
  void Watch(ConnectionId id) {
    watched_ = id;
    received.clear();
  }

  std::vector<net::ServerMessage> received;

 private:
  ConnectionId watched_;
};

// The table change number `i` of a long game: mostly cubes, an end of turn every tenth.
net::SendAction TableChange(int i) {
  static const char* kCubeActions[] = {"RPC_YellowPlus", "RPC_RedPlus",     "RPC_BluePlus",
                                       "RPC_BlackPlus",  "RPC_YellowMinus", "RPC_RedMinus"};
  if (i % 10 == 9)
    return {scenes::kGameManagerView, "RPC_EndTurn", net::ActionTarget::AllViaServerBuffered, {}};
  return {scenes::kCityChangePanelView,
          kCubeActions[i % 6],
          net::ActionTarget::AllViaServerBuffered,
          {net::ActionValue{int32_t{(i * 7) % kCities}}}};
}

// Plays a room with two players through `kHistoryItems` table changes; `rooms` such rooms.
void PlayRooms(RoomServiceCore& core, int rooms, TimePoint now, ConnectionId& next) {
  for (int room = 0; room < rooms; ++room) {
    const std::string name = "table" + std::to_string(room);
    const ConnectionId ana = next++, budi = next++;
    for (ConnectionId id : {ana, budi}) {
      core.Open(id, now);
      core.Receive(id, net::Hello{net::kProtocolVersion, "bench-user-key-" + std::to_string(id), "Player"},
                   now);
    }
    net::RoomOptions options;
    options.playerTtlMs = 180000;
    core.Receive(ana, net::CreateRoom{name, options}, now);
    core.Receive(budi, net::JoinRoom{name}, now);
    for (int i = 0; i < kHistoryItems; ++i) core.Receive(i % 2 ? ana : budi, TableChange(i), now);
  }
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// The bytes of the replay a fresh scene receives, and the room's own count of its history.
void TableHistoryReplayBytes(benchmark::State& state) {
  const TimePoint now = TimePoint{} + std::chrono::hours(1);
  LocalRoomDirectory directory;
  Recorder output(0);
  ServiceLimits limits;
  limits.messagesPerSecond = 1000000;
  limits.messageBurst = 1000000;
  RoomServiceCore core(CoreSettings{.limits = limits, .keptBytes = nullptr}, directory, output);
  ConnectionId next = 1;
  PlayRooms(core, 1, now, next);
  size_t bytes = 0;
  bool seated = false;
  for (auto _ : state) {
    // One late player on a fresh page each time: the same seat, everything kept replayed.
    const ConnectionId fresh = next++;
    output.Watch(fresh);
    core.Open(fresh, now);
    core.Receive(fresh, net::Hello{net::kProtocolVersion, "bench-late-player-key", "Late"}, now);
    if (seated) {
      core.Receive(fresh, net::RejoinRoom{"table0", std::nullopt}, now);
    } else {
      core.Receive(fresh, net::JoinRoom{"table0"}, now);
      seated = true;
    }
    std::string frame;
    for (const auto& message : output.received) net::AppendMessage(frame, message);
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
    core.Drop(fresh, now);
  }
  state.counters["replay_bytes"] = static_cast<double>(bytes);
  state.counters["history_bytes_per_room"] = static_cast<double>(core.Stats().tableHistoryBytes);
}
BENCHMARK(TableHistoryReplayBytes)->Unit(benchmark::kMillisecond);

// Heap the server holds per room for a 2,000-change history (measured over 50 rooms).
void TableHistoryServerMemoryPerRoom(benchmark::State& state) {
  constexpr int kRooms = 50;
  const TimePoint now = TimePoint{} + std::chrono::hours(1);
  double perRoom = 0;
  for (auto _ : state) {
    LocalRoomDirectory directory;
    Recorder output(0);
    ServiceLimits limits;
    limits.messagesPerSecond = 1000000;
    limits.messageBurst = 1000000;
    auto core = std::make_unique<RoomServiceCore>(CoreSettings{.limits = limits, .keptBytes = nullptr}, directory, output);
    ConnectionId next = 1;
    PlayRooms(*core, 1, now, next);  // warm the allocator
    const size_t before = HeapInUse();
    PlayRooms(*core, kRooms, now, next);
    perRoom = static_cast<double>(HeapInUse() - before) / kRooms;
    benchmark::DoNotOptimize(core.get());
  }
  state.counters["heap_bytes_per_room"] = perRoom;
}
BENCHMARK(TableHistoryServerMemoryPerRoom)->Unit(benchmark::kMillisecond)->Iterations(3);

// A fresh peer: the game scene built, then the 2,000 replayed changes applied in order.
void FreshPeerRebuildsTheTable(benchmark::State& state) {
  auto game = scenes::GameSceneConfig::Embedded();
  auto board = scenes::BoardConfig::Embedded();
  if (!game || !board) {
    state.SkipWithError("built-in configuration refused");
    return;
  }
  std::vector<net::ActionDelivered> replay;
  for (int i = 0; i < kHistoryItems; ++i) {
    const net::SendAction change = TableChange(i);
    replay.push_back({static_cast<uint64_t>(i + 1), 1, change.view, change.name, change.args, true});
  }
  double applyMs = 0;
  size_t tableBytes = 0;
  for (auto _ : state) {
    platform::App app(1);
    scenes::GameSceneBuilder(*game.value, board).Register(app, kGameScene);
    app.LoadScene(kGameScene);
    app.Frame(0);
    // Looked up once, as the room client's registry does.
    std::map<net::ViewId, net::NetIdentity*> identities;
    for (auto* identity :
         app.GetScene().FindObjectsOfType<net::NetIdentity>(platform::FindInactive::Include)) {
      identities[identity->View()] = identity;
    }
    const auto start = Clock::now();
    for (const auto& item : replay) identities.at(item.view)->Invoke(item.name, item.args);
    applyMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const std::string table = flow::GameTableJson(app).value_or("");
    tableBytes = table.size();
    // The history really changed the table: a fresh scene holds a full yellow supply.
    if (table.find("\"amountYellowCube\":24,") != std::string::npos)
      state.SkipWithError("the replay changed nothing");
  }
  state.counters["apply_ms"] = applyMs;
  state.counters["table_json_bytes"] = static_cast<double>(tableBytes);
}
BENCHMARK(FreshPeerRebuildsTheTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wabah::server
