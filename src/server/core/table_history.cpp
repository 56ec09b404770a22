#include "server/core/table_history.h"

#include <algorithm>
#include <string>
#include <variant>

namespace wabah::server {

// What an entry holds in memory, near enough to budget by; sizes rather than capacities, so
// that the figure is the same for the message and its kept copy.
size_t TableHistory::EntryBytes(const net::ActionDelivered& delivered) {
  size_t bytes = sizeof(Entry) + delivered.name.size() + delivered.args.size() * sizeof(net::ActionValue);
  for (const auto& arg : delivered.args) {
    if (const auto* text = std::get_if<std::string>(&arg)) bytes += text->size();
  }
  return bytes;
}

size_t TableHistory::GrowthFor(size_t bytes) const {
  // Trimming leaves the history at or under its budget: at most what is left of it.
  return std::min(bytes, byteBudget_ - std::min(bytes_, byteBudget_));
}

void TableHistory::Append(const net::ActionDelivered& delivered) {
  Entry& entry = entries_.emplace_back(Entry{delivered, delivered.sequence, 0});
  auto& kept = std::get<net::ActionDelivered>(entry.message);
  kept.replayed = true;
  entry.bytes = EntryBytes(kept);
  bytes_ += entry.bytes;
  while (bytes_ > byteBudget_ && !entries_.empty()) {
    bytes_ -= entries_.front().bytes;
    lastDroppedSequence_ = entries_.front().sequence;
    entries_.pop_front();
  }
}

std::deque<TableHistory::Entry>::const_iterator TableHistory::FirstAfter(uint64_t after) const {
  return std::upper_bound(entries_.begin(), entries_.end(), after,
                          [](uint64_t value, const Entry& entry) { return value < entry.sequence; });
}

}  // namespace wabah::server
