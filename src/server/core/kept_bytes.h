#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace wabah::server {

// The bytes every room of a server keeps for later joiners (retained logs and table histories),
// counted together against one budget. Shared by every shard; safe from several threads.
class KeptBytes {
 public:
  explicit KeptBytes(size_t budget) : budget_(budget) {}

  // Takes `bytes` when they fit into what is left of the budget.
  [[nodiscard]] bool TryTake(size_t bytes) {
    size_t held = held_.load(std::memory_order_relaxed);
    do {
      if (bytes > budget_ || held > budget_ - bytes) return false;
    } while (!held_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
  }
  // Takes `bytes` whatever the budget says (an item the service must keep).
  void Take(size_t bytes) { held_.fetch_add(bytes, std::memory_order_relaxed); }
  void Give(size_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }

  size_t Held() const { return held_.load(std::memory_order_relaxed); }
  size_t Budget() const { return budget_; }

 private:
  const size_t budget_;
  std::atomic<size_t> held_{0};
};

}  // namespace wabah::server
