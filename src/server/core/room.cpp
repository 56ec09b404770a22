/*
 * Keeps a room's seats and, beside them, the list of connections that are active now. AddPlayer,
 * Activate, Deactivate and RemoveSeat change both together; they announce nothing and, apart from
 * naming the first player master, leave the role alone, so the caller runs ElectMaster afterwards.
 * Seat pointers and references last until a seat is added or removed.
 */
#include "server/core/room.h"

#include <algorithm>
#include <utility>

namespace wabah::server {

Room::Room(std::string name, net::RoomOptions options, Budget budget, TimePoint now)
    : name_(std::move(name)),
      options_(std::move(options)),
      emptySince_(now),
      log_(budget.retainedEntries, budget.retainedBytes),
      history_(budget.historyBytes) {}

Seat& Room::AddPlayer(std::string userKey, std::string nickname, ConnectionId connection) {
  // Actor numbers only grow, so appending keeps the list ordered.
  Seat& seat = seats_.emplace_back();
  seat.actor = nextActor_++;
  seat.nickname = std::move(nickname);
  seat.userKey = std::move(userKey);
  seat.active = true;
  seat.connection = connection;
  activeConnections_.push_back(connection);
  if (master_ == 0) master_ = seat.actor;
  return seat;
}

Seat* Room::FindSeat(net::ActorNumber actor) {
  // The binary search relies on seats_ being sorted by actor, which appending and erasing both
  // preserve.
  auto it = std::lower_bound(seats_.begin(), seats_.end(), actor,
                             [](const Seat& seat, net::ActorNumber value) { return seat.actor < value; });
  return it != seats_.end() && it->actor == actor ? &*it : nullptr;
}

Seat* Room::FindSeatByKey(std::string_view userKey) {
  for (auto& seat : seats_) {
    if (seat.userKey == userKey) return &seat;
  }
  return nullptr;
}

void Room::Activate(Seat& seat, ConnectionId connection) {
  if (seat.active) {
    // A takeover swaps the connection in place, so the active list never becomes empty and
    // emptySince_ stays untouched.
    std::replace(activeConnections_.begin(), activeConnections_.end(), seat.connection, connection);
  } else {
    activeConnections_.push_back(connection);
  }
  seat.active = true;
  seat.connection = connection;
}

void Room::Deactivate(Seat& seat, TimePoint now) {
  if (!seat.active) return;
  seat.active = false;
  seat.inactiveSince = now;
  RemoveActiveConnection(seat.connection, now);
}

void Room::RemoveSeat(net::ActorNumber actor, TimePoint now) {
  auto it =
      std::find_if(seats_.begin(), seats_.end(), [actor](const Seat& seat) { return seat.actor == actor; });
  if (it == seats_.end()) return;
  if (it->active) RemoveActiveConnection(it->connection, now);
  seats_.erase(it);
}

void Room::RemoveActiveConnection(ConnectionId connection, TimePoint now) {
  std::erase(activeConnections_, connection);
  // Starts the empty-room clock when the last active connection goes; removing an inactive seat
  // does not come through here and does not restart it.
  if (activeConnections_.empty()) emptySince_ = now;
}

bool Room::ElectMaster() {
  // Seats are ordered by actor, so the first active one is the lowest.
  for (const auto& seat : seats_) {
    // With seat 1 inactive and seat 2 active, 2 becomes master; once 1 is active again, the next
    // call gives the role back.
    if (!seat.active) continue;
    if (seat.actor == master_) return false;
    master_ = seat.actor;
    return true;
  }
  return false;
}

net::RoomState Room::State() const {
  net::RoomState state;
  state.name = name_;
  state.options = options_;
  state.master = master_;
  state.players.reserve(seats_.size());
  for (const auto& seat : seats_) {
    state.players.push_back({seat.actor, seat.nickname, seat.active});
  }
  return state;
}

}  // namespace wabah::server
