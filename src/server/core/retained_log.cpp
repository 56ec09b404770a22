/*
 * Keeps a room's replayable items in a vector together with a running byte total. Append measures
 * and adds, RemoveCreatedBy subtracts what it frees, and FirstAfter searches by sequence, so
 * callers must append in rising order.
 */
#include "server/core/retained_log.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

namespace wabah::server {

size_t RetainedLog::EntryBytes(const net::ServerMessage& message) {
  size_t bytes = sizeof(Entry);
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        // Other message kinds count as the bare Entry. Sizes are used, not capacities, so a copy
        // measures the same as its source.
        if constexpr (std::is_same_v<T, net::ActionDelivered>) {
          bytes += m.name.size() + m.args.size() * sizeof(net::ActionValue);
          for (const auto& arg : m.args) {
            if (const auto* text = std::get_if<std::string>(&arg)) bytes += text->size();
          }
        } else if constexpr (std::is_same_v<T, net::ObjectCreated>) {
          bytes += m.path.size();
        }
      },
      message);
  return bytes;
}

void RetainedLog::Append(Entry entry) {
  entry.bytes = EntryBytes(entry.message);
  bytes_ += entry.bytes;
  entries_.push_back(std::move(entry));
}

size_t RetainedLog::RemoveCreatedBy(net::ActorNumber owner) {
  size_t freed = 0;
  std::erase_if(entries_, [&](const Entry& entry) {
    if (entry.viewOwner != owner) return false;
    freed += entry.bytes;
    return true;
  });
  bytes_ -= freed;
  return freed;
}

std::vector<RetainedLog::Entry>::const_iterator RetainedLog::FirstAfter(uint64_t after) const {
  // With sequences 3, 5 and 9, an `after` of 5 finds 9, and 9 finds the end.
  return std::upper_bound(entries_.begin(), entries_.end(), after,
                          [](uint64_t value, const Entry& entry) { return value < entry.sequence; });
}

}  // namespace wabah::server
