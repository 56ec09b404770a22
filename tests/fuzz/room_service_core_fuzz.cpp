// libFuzzer target: the input is a script of steps for two room service cores (shards sharing
// one directory and one memory budget) and up to eight connections: open, messages built from
// the input or decoded from raw bytes, drops, output taken by the socket, time moving on, ticks.
// Small limits put every bound within reach. Oracles:
// - nothing is delivered to a connection after the core closed it or it dropped;
// - each connection sees the stream numbers of its room grow, the catch-up mark included;
// - the memory kept stays within the shared budget, and the rooms within the server's limit;
// - once every connection is gone and the time-to-live values ran out, nothing is left.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "net/wire_codec.h"
#include "server/core/kept_bytes.h"
#include "server/core/local_room_directory.h"
#include "server/core/room_service_core.h"

namespace {

using namespace wabah;
using server::ConnectionId;
using server::TimePoint;

constexpr int kConnections = 8;
constexpr int kShards = 2;

void Fail(const char* what, ConnectionId connection) {
  std::fprintf(stderr, "oracle failed for connection %llu: %s\n", static_cast<unsigned long long>(connection), what);
  __builtin_trap();
}

server::ServiceLimits SmallLimits() {
  server::ServiceLimits limits;
  limits.maxRoomNameLength = 8;
  limits.maxTextLength = 300;
  limits.maxPlayersPerRoom = 4;
  limits.maxRetainedPerRoom = 24;
  limits.maxRetainedBytesPerRoom = 4000;
  limits.maxTableHistoryBytesPerRoom = 3000;
  limits.maxKeptBytes = 9000;
  limits.maxRooms = 4;
  limits.maxRoomsPerConnection = 2;
  limits.maxRoomsPerAddress = 3;
  limits.messagesPerSecond = 50;
  limits.messageBurst = 100;
  limits.sendQueueBytes = 2500;
  limits.maxPlayerTtlMs = 5000;
  limits.maxEmptyTtlMs = 5000;
  limits.helloTimeoutMs = 2000;
  return limits;
}

// What each connection has been sent, checked as it arrives.
struct Watcher final : server::CoreOutput {
  struct Seen {
    bool gone = false;         // closed by the core or dropped: nothing more may arrive
    uint64_t lastSequence = 0;  // in the room it is in
  };

  void Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) override {
    for (ConnectionId id : recipients) {
      Seen& seen = seen_[id];
      if (seen.gone) Fail("a delivery after the connection was gone", id);
      std::visit(
          [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, net::Joined>) {
              seen.lastSequence = 0;
            } else if constexpr (std::is_same_v<T, net::CaughtUp>) {
              if (m.sequence < seen.lastSequence) Fail("a catch-up mark before an item it follows", id);
              seen.lastSequence = m.sequence;
            } else if constexpr (std::is_same_v<T, net::ActionDelivered> || std::is_same_v<T, net::SceneSwitched> ||
                                 std::is_same_v<T, net::ObjectCreated> || std::is_same_v<T, net::ObjectsDestroyed> ||
                                 std::is_same_v<T, net::Sequenced>) {
              if (m.sequence <= seen.lastSequence) Fail("a stream number that does not grow", id);
              seen.lastSequence = m.sequence;
            }
          },
          message);
    }
  }
  void Refusal(ConnectionId, net::ErrorCode, std::string_view reason) override {
    if (reason.empty()) Fail("a refusal without a reason", 0);
  }
  void Close(ConnectionId connection, std::string_view) override {
    seen_[connection].gone = true;
    closed.insert(connection);
  }
  bool PacesOutput() const override { return true; }
  void AwaitDrain(ConnectionId connection) override { awaitingDrain.insert(connection); }

  void Dropped(ConnectionId connection) { seen_[connection].gone = true; }

  std::set<ConnectionId> closed;
  std::set<ConnectionId> awaitingDrain;

 private:
  std::map<ConnectionId, Seen> seen_;
};

std::string PickName(FuzzedDataProvider& input) {
  static const char* kNames[] = {"", "north", "south", "east", "toolongname"};
  return kNames[input.ConsumeIntegralInRange<int>(0, 4)];
}

std::string PickText(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return "";
    case 1: return std::string(input.ConsumeIntegralInRange<size_t>(0, 400), 't');
    default: return input.ConsumeRandomLengthString(40);
  }
}

net::ClientMessage BuildMessage(FuzzedDataProvider& input, int connection) {
  const std::string key = "fuzz-user-key-" + std::to_string(input.ConsumeIntegralInRange<int>(0, kConnections - 1) +
                                                          (input.ConsumeBool() ? 0 : connection));
  switch (input.ConsumeIntegralInRange<int>(0, 12)) {
    case 0: return net::Hello{input.ConsumeBool() ? net::kProtocolVersion : uint16_t{1}, key, PickText(input)};
    case 1: {
      net::RoomOptions options;
      options.maxPlayers = input.ConsumeIntegral<uint8_t>();
      options.playerTtlMs = input.ConsumeIntegralInRange<int32_t>(-1, 6000);
      options.emptyTtlMs = input.ConsumeIntegralInRange<int32_t>(-1, 6000);
      if (input.ConsumeBool()) options.properties[PickText(input)] = PickText(input);
      return net::CreateRoom{PickName(input), options};
    }
    case 2: return net::JoinRoom{PickName(input)};
    case 3: return net::JoinRandomRoom{};
    case 4: {
      std::optional<uint64_t> after;
      if (input.ConsumeBool()) after = input.ConsumeIntegralInRange<uint64_t>(0, 80);
      return net::RejoinRoom{PickName(input), after};
    }
    case 5: return net::LeaveRoom{input.ConsumeBool()};
    case 6: {
      net::SetRoomOptions update;
      if (input.ConsumeBool()) update.open = input.ConsumeBool();
      if (input.ConsumeBool()) update.visible = input.ConsumeBool();
      if (input.ConsumeBool()) update.playerTtlMs = input.ConsumeIntegralInRange<int32_t>(-1, 6000);
      if (input.ConsumeBool()) update.emptyTtlMs = input.ConsumeIntegralInRange<int32_t>(-1, 6000);
      if (input.ConsumeBool()) update.properties[PickText(input)] = PickText(input);
      return update;
    }
    case 7: return net::SetNickname{PickText(input)};
    case 8:
    case 9: {
      net::SendAction action;
      action.view = input.ConsumeBool() ? input.ConsumeIntegralInRange<net::ViewId>(0, 5)
                                        : (input.ConsumeIntegralInRange<net::ViewId>(0, 5) << net::kCreatedViewShift) | 1;
      action.name = "RPC_" + std::to_string(input.ConsumeIntegralInRange<int>(0, 3));
      action.target = static_cast<net::ActionTarget>(input.ConsumeIntegralInRange<int>(0, net::kActionTargetCount - 1));
      const int args = input.ConsumeIntegralInRange<int>(0, 3);
      for (int i = 0; i < args; ++i) {
        if (input.ConsumeBool()) {
          action.args.emplace_back(input.ConsumeIntegral<int32_t>());
        } else {
          action.args.emplace_back(PickText(input));
        }
      }
      return action;
    }
    case 10: return net::LoadScene{input.ConsumeIntegralInRange<int32_t>(0, 3)};
    case 11: {
      const auto actor = input.ConsumeIntegralInRange<net::ViewId>(0, 5);
      return net::CreateObject{(actor << net::kCreatedViewShift) | input.ConsumeIntegralInRange<net::ViewId>(0, 3),
                               PickText(input), 0, 0, 0};
    }
    default: return net::ReportTableDigest{input.ConsumeIntegralInRange<uint64_t>(0, 80), PickText(input)};
  }
}

struct Harness {
  Harness()
      : kept(std::make_shared<server::KeptBytes>(SmallLimits().maxKeptBytes)) {
    for (int i = 0; i < kShards; ++i) {
      cores[i] = std::make_unique<server::RoomServiceCore>(
          server::CoreSettings{.limits = SmallLimits(), .region = "fuzz", .shard = static_cast<server::ShardIndex>(i),
                               .randomSeed = 1, .keptBytes = kept},
          directory, output);
    }
  }

  struct Slot {
    ConnectionId id = 0;  // 0: no connection
    int shard = 0;
  };

  // As the front does: once the core closed a connection, nothing more of it reaches the core.
  bool Closed(const Slot& slot) const { return output.closed.contains(slot.id); }

  void Receive(Slot& slot, const net::ClientMessage& message) {
    if (Closed(slot)) return;
    for (int hops = 0; hops <= kShards; ++hops) {
      const auto result = cores[slot.shard]->Receive(slot.id, message, now);
      if (result.kind != server::ReceiveResult::Kind::Routed) return;
      auto state = cores[slot.shard]->Detach(slot.id);
      slot.shard = static_cast<int>(result.shard);
      cores[slot.shard]->Attach(slot.id, std::move(state));
    }
  }

  void Drop(Slot& slot) {
    cores[slot.shard]->Drop(slot.id, now);
    output.Dropped(slot.id);
    output.awaitingDrain.erase(slot.id);
    slot.id = 0;
  }

  void CheckLimits() {
    uint64_t rooms = 0;
    for (auto& core : cores) rooms += core->Stats().rooms;
    if (rooms > SmallLimits().maxRooms) Fail("more rooms than the server's limit", 0);
    // The mark of objects gone is taken outside the budget, but it is smaller than the creation
    // it replaces, so nothing passes the budget.
    if (kept->Held() > SmallLimits().maxKeptBytes) Fail("more kept than the memory budget", 0);
  }

  server::LocalRoomDirectory directory;
  Watcher output;
  std::shared_ptr<server::KeptBytes> kept;
  std::array<std::unique_ptr<server::RoomServiceCore>, kShards> cores;
  std::array<Slot, kConnections> slots{};
  TimePoint now = TimePoint{} + std::chrono::hours(1);
  ConnectionId nextId = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Harness h;
  while (input.remaining_bytes() > 0) {
    const int which = input.ConsumeIntegralInRange<int>(0, kConnections - 1);
    Harness::Slot& slot = h.slots[which];
    const int step = input.ConsumeIntegralInRange<int>(0, 9);
    if (slot.id == 0 || h.output.closed.contains(slot.id)) {
      // A closed connection's socket goes too; then a new one may open in its place.
      if (slot.id != 0) h.Drop(slot);
      slot.id = h.nextId++;
      slot.shard = static_cast<int>(slot.id % kShards);
      h.cores[slot.shard]->Open(slot.id, h.now, input.ConsumeBool() ? "10.0.0.1" : "10.0.0.2");
      continue;
    }
    switch (step) {
      case 0:
        h.Drop(slot);
        break;
      case 1:
        h.now += std::chrono::milliseconds(input.ConsumeIntegralInRange<int>(0, 3000));
        for (auto& core : h.cores) core->Tick(h.now);
        break;
      case 2:
        // The socket took what was written: the core may go on with a replay.
        if (h.output.awaitingDrain.erase(slot.id)) h.cores[slot.shard]->Drained(slot.id, h.now);
        break;
      case 3: {
        // Raw bytes as a frame, through the decoder, as the front hands them over.
        std::vector<net::ClientMessage> decoded;
        const auto error = net::DecodeClientFrame(input.ConsumeRandomLengthString(64), decoded);
        for (const auto& message : decoded) h.Receive(slot, message);
        if (error && !h.Closed(slot)) h.cores[slot.shard]->RefuseFrame(slot.id, error->code, error->reason);
        break;
      }
      default:
        h.Receive(slot, BuildMessage(input, which));
        break;
    }
    h.CheckLimits();
  }

  // Everyone goes, the time-to-live values run out: nothing may be left.
  for (auto& slot : h.slots) {
    if (slot.id != 0) h.Drop(slot);
  }
  const auto limits = SmallLimits();
  h.now += std::chrono::milliseconds(limits.maxPlayerTtlMs + limits.maxEmptyTtlMs + limits.helloTimeoutMs + 1);
  for (auto& core : h.cores) core->Tick(h.now);
  h.now += std::chrono::milliseconds(limits.maxEmptyTtlMs + 1);
  for (auto& core : h.cores) {
    core->Tick(h.now);
    const auto stats = core->Stats();
    if (stats.rooms != 0 || stats.connections != 0 || stats.replaying != 0) Fail("something outlived everyone", 0);
  }
  if (h.kept->Held() != 0) Fail("kept bytes outlived their rooms", 0);
  return 0;
}
