#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "net/wire_messages.h"

namespace wabah::server {

// The table changes of one room (actions sent to AllViaServerBuffered), in the room's order, kept
// so that a peer can rebuild the table from nothing or catch up after a drop. It holds at most
// `byteBudget` bytes: past that the oldest items go, the room plays on, and the history can no
// longer rebuild a table from before the last item it let go.
class TableHistory {
 public:
  struct Entry {
    net::ServerMessage message;  // an ActionDelivered with its replayed flag set
    uint64_t sequence = 0;
    size_t bytes = 0;
  };

  explicit TableHistory(size_t byteBudget) : byteBudget_(byteBudget) {}

  // What an entry for `delivered` takes, as Append counts it.
  static size_t EntryBytes(const net::ActionDelivered& delivered);
  // At most how much the history grows by appending an entry of `bytes` (the oldest go to make room).
  size_t GrowthFor(size_t bytes) const;

  void Append(const net::ActionDelivered& delivered);

  // Whether a peer whose table stands after item `after` (0: a fresh table) can be brought up to
  // date from what is kept.
  bool CoversAfter(uint64_t after) const { return after >= lastDroppedSequence_; }
  bool EverTrimmed() const { return lastDroppedSequence_ > 0; }

  // Entries are in stream order: the first with a sequence above `after`.
  std::deque<Entry>::const_iterator FirstAfter(uint64_t after) const;

  const std::deque<Entry>& Entries() const { return entries_; }
  size_t Bytes() const { return bytes_; }

 private:
  size_t byteBudget_;
  size_t bytes_ = 0;
  uint64_t lastDroppedSequence_ = 0;
  std::deque<Entry> entries_;
};

}  // namespace wabah::server
