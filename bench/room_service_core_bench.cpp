// Cost of the room service core's hot path: one AllViaServer action relayed to a 6-player room,
// per delivery (one delivery = the action handed to one recipient). The output does nothing, so
// the figure is the core's own work.

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "server/core/local_room_directory.h"
#include "server/core/room_service_core.h"

namespace wabah::server {
namespace {

constexpr int kPlayersPerRoom = 6;

class NoOutput : public CoreOutput {
 public:
  void Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) override {
    benchmark::DoNotOptimize(recipients.data());
    benchmark::DoNotOptimize(&message);
  }
  void Refusal(ConnectionId, net::ErrorCode, std::string_view) override {}
  void Close(ConnectionId, std::string_view) override {}
};

// `rooms` rooms of six players each; returns the connections, room by room.
std::vector<ConnectionId> FillRooms(RoomServiceCore& core, int rooms, TimePoint now) {
  std::vector<ConnectionId> connections;
  net::RoomOptions options;
  options.maxPlayers = kPlayersPerRoom;
  ConnectionId next = 1;
  for (int room = 0; room < rooms; ++room) {
    const std::string name = "room" + std::to_string(room);
    for (int player = 0; player < kPlayersPerRoom; ++player) {
      const ConnectionId id = next++;
      core.Open(id, now);
      core.Receive(id, net::Hello{net::kProtocolVersion, "bench-user-key-" + std::to_string(id), "Player"},
                   now);
      if (player == 0) {
        core.Receive(id, net::CreateRoom{name, options}, now);
      } else {
        core.Receive(id, net::JoinRoom{name}, now);
      }
      connections.push_back(id);
    }
  }
  return connections;
}

void AllViaServerDelivery(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  ServiceLimits limits;
  limits.messagesPerSecond = std::numeric_limits<uint32_t>::max();
  limits.messageBurst = std::numeric_limits<uint32_t>::max();
  LocalRoomDirectory directory;
  NoOutput output;
  RoomServiceCore core(CoreSettings{.limits = limits}, directory, output);
  TimePoint now{};
  const std::vector<ConnectionId> connections = FillRooms(core, rooms, now);

  const net::ClientMessage action =
      net::SendAction{42, "RPC_VisitCity", net::ActionTarget::AllViaServer, {1, 2, 3, 4, 5, 6, 7}};
  // Senders step through the rooms so that a large server does not stay warm in one room.
  size_t sender = 0;
  const size_t stride = kPlayersPerRoom + 1;
  for (auto _ : state) {
    now += std::chrono::microseconds(1);
    core.Receive(connections[sender], action, now);
    sender = (sender + stride) % connections.size();
  }
  const CoreStats stats = core.Stats();
  state.counters["deliveries"] = benchmark::Counter(static_cast<double>(stats.deliveries));
  state.counters["per_delivery"] = benchmark::Counter(
      static_cast<double>(stats.deliveries), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(stats.deliveries));
}
BENCHMARK(AllViaServerDelivery)->Arg(1)->Arg(1000);

}  // namespace
}  // namespace wabah::server
