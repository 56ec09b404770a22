#include "server/core/table_history.h"

#include <string>
#include <variant>

namespace wabah::server {
namespace {

// What an entry holds in memory, near enough to budget by.
size_t EntryBytes(const net::ActionDelivered& delivered) {
  size_t bytes = sizeof(TableHistory::Entry) + delivered.name.capacity() +
                 delivered.args.capacity() * sizeof(net::ActionValue);
  for (const auto& arg : delivered.args) {
    if (const auto* text = std::get_if<std::string>(&arg)) bytes += text->capacity();
  }
  return bytes;
}

}  // namespace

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

}  // namespace wabah::server
