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

  struct Budget {
    size_t retainedEntries = 0;
    size_t retainedBytes = 0;
    size_t historyBytes = 0;
  };

  Room(std::string name, net::RoomOptions options, Budget budget, TimePoint now);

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

  // Where a joiner's replay stands.
  struct ReplayCursor {
    std::optional<uint64_t> after;  // the joiner's table stands after this item; none: a fresh table
    uint64_t through = 0;           // the room's last item when the joiner entered; later ones come live
    uint64_t position = 0;          // the last item looked at
  };

  ReplayCursor StartReplay(std::optional<uint64_t> after) const {
    return ReplayCursor{after, LastSequence(), after.value_or(0)};
  }

  // Calls `deliver(message)` for the kept items `joiner` must run, in the room's order (the
  // retained log and the table history merged), from where `cursor` stands until about
  // `budgetBytes` went out (at least one item); true once every item up to `cursor.through` is
  // done. A fresh joiner gets everything, its own seat's items included; a joiner whose table
  // stands after item `after` gets only what came after it, and nothing it ran itself or sent to
  // the others. Positions are sequence numbers, so the log and the history may
  // change between calls.
  template <class F>
  bool ReplaySome(net::ActorNumber joiner, ReplayCursor& cursor, size_t budgetBytes, F&& deliver) const {
    auto l = log_.FirstAfter(cursor.position);
    auto h = history_.FirstAfter(cursor.position);
    const auto logEnd = log_.Entries().end();
    const auto historyEnd = history_.Entries().end();
    size_t sent = 0;
    for (;;) {
      const bool logLeft = l != logEnd && l->sequence <= cursor.through;
      const bool historyLeft = h != historyEnd && h->sequence <= cursor.through;
      if (!logLeft && !historyLeft) {
        cursor.position = cursor.through;
        return true;
      }
      if (sent >= budgetBytes) return false;
      if (!logLeft || (historyLeft && h->sequence < l->sequence)) {
        cursor.position = h->sequence;
        sent += h->bytes;
        deliver(h->message);
        ++h;
        continue;
      }
      const RetainedLog::Entry& entry = *l++;
      cursor.position = entry.sequence;
      // A seat that comes back with its table skips what it sent or ran itself; one on a fresh
      // page lost all of it, the orders it sent to the others included, and needs every item.
      if (entry.sender == joiner && cursor.after &&
          (entry.ranBySender || entry.audience == RetainedLog::Audience::OthersThanSender)) {
        continue;
      }
      sent += entry.bytes;
      deliver(entry.message);
    }
  }

  // Bytes held by the retained log and the table history.
  size_t KeptBytes() const { return log_.Bytes() + history_.Bytes(); }
  // Whether a newcomer can still get an actor number whose created identities fit a view.
  bool ActorNumbersLeft() const { return nextActor_ <= net::kMaxActorNumber; }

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
