#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/wire_messages.h"
#include "server/core/retained_log.h"
#include "server/core/table_digests.h"
#include "server/core/table_history.h"

namespace wabah::server {

using ConnectionId = uint64_t;

// One place in a room's player list. A seat outlives its connection while the player is
// inactive; the user key is what lets a new connection take it back.
struct Seat {
  net::ActorNumber actor = 0;
  std::string nickname;
  std::string userKey;
  bool active = true;
  ConnectionId connection = 0;  // meaningful while active
  std::chrono::steady_clock::time_point inactiveSince{};
  uint32_t createdObjects = 0;
};

// A room's seats, master, options, stream numbering and retained log. It decides nothing about
// messages; the core tells it what happened and reads who must hear about it.
class Room {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  Room(std::string name, net::RoomOptions options, size_t retainedCapacity, size_t historyBytes, TimePoint now);

  const std::string& Name() const { return name_; }
  const net::RoomOptions& Options() const { return options_; }
  net::RoomOptions& MutableOptions() { return options_; }
  net::ActorNumber Master() const { return master_; }

  // A new player takes the next actor number, never used before in this room.
  Seat& AddPlayer(std::string userKey, std::string nickname, ConnectionId connection);
  Seat* FindSeat(net::ActorNumber actor);
  Seat* FindSeatByKey(std::string_view userKey);
  // Binds an existing seat to `connection`, whether it was inactive or held by an older one.
  void Activate(Seat& seat, ConnectionId connection);
  void Deactivate(Seat& seat, TimePoint now);
  void RemoveSeat(net::ActorNumber actor, TimePoint now);

  // Ordered by actor number.
  const std::vector<Seat>& Seats() const { return seats_; }
  std::span<const ConnectionId> ActiveConnections() const { return activeConnections_; }
  bool HasActivePlayer() const { return !activeConnections_.empty(); }
  bool HasFreePlace() const { return seats_.size() < options_.maxPlayers; }
  // What a random join may pick.
  bool Joinable() const { return options_.open && options_.visible && HasFreePlace(); }
  // When the last active player went; meaningful while no player is active.
  TimePoint EmptySince() const { return emptySince_; }

  // The master is always the lowest active actor, so a returning creator takes the role back
  // (with nobody active the master stays); true when the master changed.
  bool ElectMaster();

  uint64_t NextSequence() { return nextSequence_++; }
  uint64_t LastSequence() const { return nextSequence_ - 1; }
  RetainedLog& Log() { return log_; }
  TableHistory& History() { return history_; }
  TableDigests& Digests() { return digests_; }

  // Whether `joiner` can be brought up to date: from a fresh table (`after` empty) or from its
  // table as it stood after item `after`.
  bool CanCatchUp(std::optional<uint64_t> after) const { return history_.CoversAfter(after.value_or(0)); }

  // Calls `deliver(message)` for every kept item `joiner` must run, in the room's order: the
  // retained log and the table history merged. A fresh joiner gets everything but the actions its
  // own seat sent to the others; a joiner whose table stands after item `after` gets only what
  // came after it, and nothing it ran itself when it sent it.
  template <class F>
  void Replay(net::ActorNumber joiner, std::optional<uint64_t> after, F&& deliver) const {
    const auto& log = log_.Entries();
    const auto& history = history_.Entries();
    size_t l = 0, h = 0;
    const uint64_t from = after.value_or(0);
    while (l < log.size() || h < history.size()) {
      const bool takeLog = h == history.size() || (l < log.size() && log[l].sequence < history[h].sequence);
      if (!takeLog) {
        if (history[h].sequence > from) deliver(history[h].message);
        ++h;
        continue;
      }
      const RetainedLog::Entry& entry = log[l++];
      if (entry.sequence <= from) continue;
      if (entry.sender == joiner) {
        if (entry.audience == RetainedLog::Audience::OthersThanSender) continue;
        if (after && entry.ranBySender) continue;
      }
      deliver(entry.message);
    }
  }

  net::RoomState State() const;

  // Bookkeeping of the core's list of rooms a random join may pick from.
  bool listedJoinable = false;
  size_t joinableIndex = 0;
  // The operator has been told once that this room's tables differ; the room was last told of
  // these players' tables after this item.
  bool tablesDifferLogged = false;
  std::pair<uint64_t, std::vector<net::ActorNumber>> toldDiffering;

 private:
  void RemoveActiveConnection(ConnectionId connection, TimePoint now);

  std::string name_;
  net::RoomOptions options_;
  std::vector<Seat> seats_;
  std::vector<ConnectionId> activeConnections_;
  net::ActorNumber nextActor_ = 1;
  net::ActorNumber master_ = 0;
  uint64_t nextSequence_ = 1;
  TimePoint emptySince_;
  RetainedLog log_;
  TableHistory history_;
  TableDigests digests_;
};

}  // namespace wabah::server
