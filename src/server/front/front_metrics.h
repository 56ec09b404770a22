#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "net/wire_messages.h"
#include "server/core/room_service_core.h"
#include "server/front/loop_placement.h"

namespace wabah::server {

std::string_view ErrorCodeName(net::ErrorCode code);

// Why a connection ended.
enum class CloseReason : uint8_t {
  PeerClosed,          // the peer closed or the network broke
  ProtocolError,       // the peer broke the WebSocket protocol
  FrameOverReadLimit,  // a frame (or one announced) far over the frame limit
  HandshakeFailed,
  HeartbeatMissed,
  SlowReader,          // its send queue passed the limit
  ClosedByService,     // the room service was done with it (no hello in time, a seat taken over, ...)
  TooManyConnections,  // over the connections of its address or of the server
  HttpHeaderTooLarge,  // answered 431
  HttpBodyTooLarge,    // answered 413
  HttpTimeout,         // a request not complete in time
  HttpBadRequest,
  Other,
  Count
};
std::string_view CloseReasonName(CloseReason reason);

// Counters the front keeps itself; the room figures come from the cores' statistics.
class FrontMetrics {
 public:
  void ConnectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
  void ConnectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }
  int64_t Connections() const { return connections_.load(std::memory_order_relaxed); }

  void CountRefusal(net::ErrorCode code);
  uint64_t Refusals(net::ErrorCode code) const;
  void CountClose(CloseReason reason) {
    closes_[static_cast<size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
  }

  // Prometheus text exposition of every figure; `cores` is the sum over all shards, `kept` the
  // memory budget they share, `loops` each thread's load in thread order.
  std::string Render(const CoreStats& cores, const KeptBytes& kept, std::span<const LoopLoad> loops) const;

 private:
  static constexpr size_t kCodeSlots = 64;  // codes at or above the last slot share it
  static size_t Slot(net::ErrorCode code);

  std::atomic<int64_t> connections_{0};
  std::array<std::atomic<uint64_t>, kCodeSlots> refusals_{};
  std::array<std::atomic<uint64_t>, static_cast<size_t>(CloseReason::Count)> closes_{};
};

}  // namespace wabah::server
