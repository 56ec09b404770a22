#pragma once

#include <cstddef>
#include <cstdint>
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
    size_t bytes = 0;  // what the entry holds in memory, near enough to budget by (set by Append)
  };

  RetainedLog(size_t capacity, size_t byteBudget) : capacity_(capacity), byteBudget_(byteBudget) {}

  // What an entry holding `message` takes, as Append counts it.
  static size_t EntryBytes(const net::ServerMessage& message);

  // Whether one more entry of `bytes` fits the log's entry count and byte budget.
  bool Fits(size_t bytes) const { return entries_.size() < capacity_ && bytes_ + bytes <= byteBudget_; }
  size_t Size() const { return entries_.size(); }
  size_t Bytes() const { return bytes_; }

  // Appends whatever the budget says; the caller asks Fits first where it may refuse.
  void Append(Entry entry);

  // Drops the creations of `owner` and every action sent on one of its created objects; returns
  // the bytes they held.
  size_t RemoveCreatedBy(net::ActorNumber owner);

  // Entries are in stream order: the first with a sequence above `after`.
  std::vector<Entry>::const_iterator FirstAfter(uint64_t after) const;

  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  size_t capacity_;
  size_t byteBudget_;
  size_t bytes_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace wabah::server
