#pragma once

#include <cstddef>
#include <vector>

#include "net/wire_messages.h"

namespace wabah::server {

// The items of one room's stream that a later joiner must see: buffered actions, networked
// creations and their removal, and scene switches, in the order the room received them. Entries are kept ready to
// send as replayed items, so a replay only hands them out.
class RetainedLog {
 public:
  enum class Audience : uint8_t { Everyone, OthersThanSender };

  struct Entry {
    net::ServerMessage message;  // replayed flag already set
    net::ActorNumber sender = 0;
    Audience audience = Audience::Everyone;
    // The player whose created object the entry concerns (0 for scene objects and switches):
    // when that player leaves for good, the entry leaves the log with its objects.
    net::ActorNumber viewOwner = 0;
    uint64_t sequence = 0;
    // The sender ran it itself when it sent it (a buffered action to everyone, its own creation
    // or scene switch): a sender that comes back with its table intact must not run it again.
    bool ranBySender = false;
  };

  explicit RetainedLog(size_t capacity) : capacity_(capacity) {}

  bool Full() const { return entries_.size() >= capacity_; }
  size_t Size() const { return entries_.size(); }

  void Append(Entry entry) { entries_.push_back(std::move(entry)); }

  // Drops the creations of `owner` and every action sent on one of its created objects.
  void RemoveCreatedBy(net::ActorNumber owner);

  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  size_t capacity_;
  std::vector<Entry> entries_;
};

}  // namespace wabah::server
