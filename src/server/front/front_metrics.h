#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/wire_messages.h"
#include "server/core/room_service_core.h"

namespace wabah::server {

std::string_view ErrorCodeName(net::ErrorCode code);

// Counters the front keeps itself; the room figures come from the cores' statistics.
class FrontMetrics {
 public:
  void ConnectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
  void ConnectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }
  int64_t Connections() const { return connections_.load(std::memory_order_relaxed); }

  void CountRefusal(net::ErrorCode code);
  uint64_t Refusals(net::ErrorCode code) const;

  // Prometheus text exposition of every figure; `cores` is the sum over all shards.
  std::string Render(const CoreStats& cores) const;

 private:
  static constexpr size_t kCodeSlots = 64;  // codes at or above the last slot share it
  static size_t Slot(net::ErrorCode code);

  std::atomic<int64_t> connections_{0};
  std::array<std::atomic<uint64_t>, kCodeSlots> refusals_{};
};

}  // namespace wabah::server
