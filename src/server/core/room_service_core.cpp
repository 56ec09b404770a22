/*
 * Runs the rooms of one shard, turning client messages, lost connections and clock ticks into
 * output. Receive charges the rate limit, insists on a hello and dispatches by message type to an
 * On overload; creating, joining and rejoining meet in Enter, while leaving, dropping and expiry
 * meet in Depart. Ordinary messages pass through Out, which holds them back for a connection whose
 * replay is still going out. Connections that must go are queued and released by ProcessDrops at
 * the end of a step. The core takes no lock itself; the directory and a KeptBytes given in the
 * settings may be shared with other shards.
 */
#include "server/core/room_service_core.h"

#include <cctype>

#include <algorithm>
#include <deque>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/wire_codec.h"
#include "server/core/rate_limiter.h"
#include "server/core/room.h"

namespace wabah::server {

// What a connection carries from shard to shard: everything but its place in a room.
struct ConnectionState {
  ConnectionState(RateLimiter limiter, std::string address) : rate(limiter), address(std::move(address)) {}

  // Set by Greet once its checks have passed. Until then Receive lets nothing but a Hello through,
  // so the On handlers can count on a userKey of valid length.
  bool saidHello = false;
  std::string userKey;
  std::string nickname;
  RateLimiter rate;
  // Empty until the first notice, so the first message over the rate is answered at once.
  std::optional<TimePoint> lastRateNotice;
  std::string address;  // where the connection comes from; empty when not known
};

// Defined where ConnectionState is a complete type; deleting through a pointer to an incomplete
// one would not run its destructor.
void ConnectionStateDeleter::operator()(ConnectionState* state) const { delete state; }

namespace {

// Both bounds are inclusive: Greet accepts keys of 16 and 64 bytes and refuses 15 and 65.
constexpr size_t kMinUserKeyLength = 16;
constexpr size_t kMaxUserKeyLength = 64;
constexpr size_t kRoomCodeLength = 6;
// A drawn code may already name a room, so creation draws again, up to this often. Six places of
// 36 characters give 36^6 = 2,176,782,336 codes.
constexpr int kRoomCodeAttempts = 32;
constexpr auto kRateNoticeInterval = std::chrono::seconds(1);
// A replay goes out in pieces of about this many bytes, each once the joiner has taken the last.
constexpr size_t kReplayPieceBytes = 64 * 1024;

// A joiner whose replay is still going out. Everything else the room sends it meanwhile waits
// here, behind the replay, up to the send queue limit.
struct ReplayState {
  explicit ReplayState(Room::ReplayCursor cursor) : cursor(cursor) {}

  Room::ReplayCursor cursor;
  std::vector<net::ServerMessage> held;
  // Sum of the encoded sizes of what was held, compared with the send queue limit.
  size_t heldBytes = 0;
  bool overflowed = false;  // held more than its send queue may: dropped after the current step
};

// `room` and `actor` are set by Enter and cleared together by LeaveRoomOf. The Room belongs to
// Impl::rooms and is removed only when it has no active player, so no connection is left pointing
// at it. `replay` is set exactly while `replaying` counts this connection.
struct Connection {
  ConnectionState state;
  Room* room = nullptr;
  net::ActorNumber actor = 0;
  std::unique_ptr<ReplayState> replay;
};

// A connection the core lets go once the step at hand is done.
struct PendingDrop {
  ConnectionId connection;
  net::ErrorCode code;
  std::string reason;
};

struct Problem {
  net::ErrorCode code;
  std::string reason;
};

// KeepSeat leaves the seat inactive for a later rejoin; ForGood removes it and the objects its
// player created.
enum class Departure { KeepSeat, ForGood };

std::chrono::milliseconds Millis(int32_t value) { return std::chrono::milliseconds(value); }

// AllViaServerBuffered is not among these: its items are kept in the room's TableHistory, not in
// the RetainedLog.
bool IsRetained(net::ActionTarget target) {
  return target == net::ActionTarget::AllBuffered || target == net::ActionTarget::OthersBuffered;
}

// The creating actor's number sits above the lowest kCreatedViewShift bits. A view that fits into
// those bits gives 0, the value log entries use for scene objects.
net::ActorNumber OwnerOfView(net::ViewId view) {
  return static_cast<net::ActorNumber>(view >> net::kCreatedViewShift);
}

}  // namespace

struct RoomServiceCore::Impl {
  // The parameter shadows the member and has been moved from, so the later initialisers read
  // this->settings. That works because `settings` is declared before `random` and `kept`. Without
  // a KeptBytes in the settings, the core counts against a budget of its own.
  Impl(CoreSettings settings, RoomDirectory& directory, CoreOutput& output)
      : settings(std::move(settings)),
        directory(directory),
        output(output),
        random(this->settings.randomSeed),
        kept(this->settings.keptBytes ? this->settings.keptBytes
                                      : std::make_shared<KeptBytes>(this->settings.limits.maxKeptBytes)) {}

  ~Impl() {
    // The count may be shared and outlive this core, so what its rooms still hold is given back
    // here, as RemoveRoom does for a single room.
    for (const auto& [name, room] : rooms) kept->Give(room->KeptBytes());
  }

  CoreSettings settings;
  RoomDirectory& directory;
  CoreOutput& output;
  std::mt19937_64 random;
  std::unordered_map<ConnectionId, Connection> connections;
  // The unique_ptr keeps a Room at one address when the map rehashes, which Connection::room and
  // joinableRooms depend on.
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
  std::vector<Room*> joinableRooms;  // what a random join picks from, kept in step with the directory
  // Reused for every delivery to spare the allocation; the output must not call back into the
  // core while it handles a delivery.
  std::vector<ConnectionId> recipients;
  net::ServerMessage actionMessage{net::ActionDelivered{}};  // reused likewise, keeping its capacity
  CoreStats stats;
  std::shared_ptr<KeptBytes> kept;
  size_t replaying = 0;  // connections with a replay going out
  std::vector<ConnectionId> direct;  // the recipients of a message not held behind a replay
  std::string encoded;  // sizes a held message
  std::vector<PendingDrop> pendingDrops;
  // Open appends and Tick takes from the front. A connection that has said hello or is gone stays
  // listed until its time is up and is skipped then.
  std::deque<std::pair<TimePoint, ConnectionId>> awaitingHello;  // in the order they opened

  const ServiceLimits& Limits() const { return settings.limits; }

  // ---- output --------------------------------------------------------------------------------

  // Every message to a connection goes through here: one whose replay is still going out gets
  // it after the replay.
  void Out(std::span<const ConnectionId> to, const net::ServerMessage& message) {
    // With no replay under way, the message goes out without looking up any recipient. Otherwise
    // the recipients are split: a replaying one gets a held copy, the others are collected for one
    // delivery.
    if (replaying == 0) return output.Deliver(to, message);
    direct.clear();
    for (ConnectionId id : to) {
      auto it = connections.find(id);
      // An id with no Connection, as when Receive refuses an unknown one, cannot have a replay and
      // is delivered to directly.
      if (it != connections.end() && it->second.replay) {
        Hold(id, *it->second.replay, message);
      } else {
        direct.push_back(id);
      }
    }
    if (!direct.empty()) output.Deliver(direct, message);
  }

  void Hold(ConnectionId id, ReplayState& replay, const net::ServerMessage& message) {
    // An overflowed replay already has its PendingDrop queued and its messages freed, so nothing
    // more is measured or kept.
    if (replay.overflowed) return;
    encoded.clear();
    net::AppendMessage(encoded, message);
    // With a limit of 1000 bytes and 950 held, a message of 50 still fits, while one of 51
    // overflows.
    replay.heldBytes += encoded.size();
    if (replay.heldBytes > Limits().sendQueueBytes) {
      replay.overflowed = true;
      // Swapping with an empty vector frees the memory now; clear() would keep the capacity until
      // the connection goes.
      std::vector<net::ServerMessage>().swap(replay.held);
      // Queued instead of dropped on the spot: Hold runs in the middle of a broadcast, and a drop
      // would change the seats and the active list its callers are still using.
      pendingDrops.push_back({id, net::ErrorCode::SendQueueFull,
                              "output waiting behind the replay passed the send queue limit of " +
                                  std::to_string(Limits().sendQueueBytes) + " bytes; slow reader dropped"});
      return;
    }
    replay.held.push_back(message);
  }

  void Send(ConnectionId to, const net::ServerMessage& message) { Out({&to, 1}, message); }

  // Counts the refusal and reports it to the output, but sends the client nothing; Refuse and Fail
  // send their answer before calling it.
  void CountRefusal(ConnectionId connection, net::ErrorCode code, std::string_view reason) {
    ++stats.refusals;
    output.Refusal(connection, code, reason);
  }

  // Answers a message that is not one of the net::Operation requests; Fail answers those. Both
  // return Handled, because a refused message is finished here and must not be routed to another
  // shard.
  ReceiveResult Refuse(ConnectionId connection, net::ErrorCode code, std::string reason) {
    Send(connection, net::Refused{code, reason});
    CountRefusal(connection, code, reason);
    return ReceiveResult::Handled();
  }

  ReceiveResult Refuse(ConnectionId connection, Problem problem) {
    return Refuse(connection, problem.code, std::move(problem.reason));
  }

  ReceiveResult Fail(ConnectionId connection, net::Operation operation, net::ErrorCode code,
                     std::string message) {
    Send(connection, net::OperationFailed{operation, code, message});
    CountRefusal(connection, code, message);
    return ReceiveResult::Handled();
  }

  // The active players of `room` but `except`, in the reused recipient list.
  std::span<const ConnectionId> ActiveBut(const Room& room, ConnectionId except) {
    // The returned span views this shared vector, so it must be used before the next ActiveBut
    // call or any other refill of `recipients`.
    recipients.clear();
    for (ConnectionId id : room.ActiveConnections()) {
      if (id != except) recipients.push_back(id);
    }
    return recipients;
  }

  void Broadcast(std::span<const ConnectionId> to, const net::ServerMessage& message) {
    if (!to.empty()) Out(to, message);
  }

  // An item of the room's ordered stream.
  void Stream(std::span<const ConnectionId> to, const net::ServerMessage& message) {
    if (to.empty()) return;
    Out(to, message);
    // Counts one delivery per recipient, including copies that wait behind a replay. Items of a
    // paced replay bypass Stream and are counted in ContinueReplay.
    stats.deliveries += to.size();
  }

  // ---- connections ---------------------------------------------------------------------------

  void Forget(ConnectionId id) {
    auto it = connections.find(id);
    if (it == connections.end()) return;
    // A replay that ends with its connection must be uncounted too, or `replaying` would stay
    // above zero and keep Out on its slower path. The seat is not touched: callers settle it
    // beforehand or, in a takeover, hand it to the new connection.
    if (it->second.replay) --replaying;
    connections.erase(it);
  }

  void EndReplay(Connection& connection) {
    // Doing nothing without a replay lets ProcessDrops and LeaveRoomOf both call this for one
    // connection while `replaying` goes down once.
    if (!connection.replay) return;
    connection.replay.reset();
    --replaying;
  }

  // Lets go of the connections dropped during the step just done: their seats are kept as after
  // any drop, the front is told to close them.
  void ProcessDrops(TimePoint now) {
    // Letting one connection go tells its room, and that broadcast may overflow another joiner's
    // held messages and queue a further drop. The list is therefore swapped out before it is
    // walked, and the outer loop repeats until nothing new was queued.
    while (!pendingDrops.empty()) {
      std::vector<PendingDrop> drops;
      drops.swap(pendingDrops);
      for (auto& drop : drops) {
        auto it = connections.find(drop.connection);
        // The connection may have been forgotten since it was queued, for instance when it was
        // lost in the same step.
        if (it == connections.end()) continue;
        EndReplay(it->second);
        CountRefusal(drop.connection, drop.code, drop.reason);
        // Asks for the seat to be kept, as for a lost connection; LeaveRoomOf still gives it up
        // where the room's player time-to-live is 0.
        if (it->second.room) LeaveRoomOf(it->second, true, now);
        Forget(drop.connection);
        output.Close(drop.connection, drop.reason);
      }
    }
  }

  // Hands the joiner the next piece of its replay; after the last, the mark that it has caught
  // up, then what waited behind the replay.
  void ContinueReplay(ConnectionId id, Connection& connection) {
    ReplayState& replay = *connection.replay;
    Room& room = *connection.room;
    Room::ReplayCursor& cursor = replay.cursor;
    // Between two pieces, new items may have pushed old ones out of the table history. A joiner
    // that still needs them would end up with a gap in its table, so it is dropped. A cursor that
    // has reached `through` needs nothing more from the history.
    if (cursor.position < cursor.through && !room.History().CoversAfter(cursor.position)) {
      pendingDrops.push_back({id, net::ErrorCode::TableHistoryIncomplete,
                              "the table history let go of items before they were replayed"});
      return;
    }
    // A piece leaves room in the send queue for live traffic besides it.
    const size_t pieceBytes = std::min(kReplayPieceBytes, Limits().sendQueueBytes / 4);
    // Delivers directly, because Out would queue these items behind the very replay they belong
    // to. A send queue limit of 100,000 bytes gives pieces of about 25,000; from 262,144 upwards
    // the cap of 65,536 applies.
    const bool done = room.ReplaySome(connection.actor, cursor, pieceBytes,
                                      [&](const net::ServerMessage& message) {
                                        output.Deliver({&id, 1}, message);
                                        ++stats.deliveries;
                                      });
    // The cursor stays in the ReplayState, and Drained comes back here for the next piece.
    if (!done) return output.AwaitDrain(id);
    output.Deliver({&id, 1}, net::CaughtUp{cursor.through});
    // Moved out before EndReplay destroys the ReplayState. `replay` and `cursor` refer into it and
    // must not be used after that call.
    std::vector<net::ServerMessage> held = std::move(replay.held);
    EndReplay(connection);
    for (const auto& message : held) output.Deliver({&id, 1}, message);
  }

  // ---- rooms and the directory ---------------------------------------------------------------

  Room* LocalRoom(const std::string& name) {
    auto it = rooms.find(name);
    return it == rooms.end() ? nullptr : it->second.get();
  }

  // Called after every change of a room's open or visible flag or of its seats.
  void SyncJoinable(Room& room) {
    const bool joinable = room.Joinable();
    // listedJoinable mirrors what the directory was last told, so an unchanged answer costs no
    // directory call.
    if (joinable == room.listedJoinable) return;
    directory.SetJoinable(room.Name(), joinable);
    if (joinable) {
      room.listedJoinable = true;
      room.joinableIndex = joinableRooms.size();
      joinableRooms.push_back(&room);
    } else {
      Unlist(room);
    }
  }

  void Unlist(Room& room) {
    if (!room.listedJoinable) return;
    room.listedJoinable = false;
    // Removes the room in constant time by moving the last one into its slot. With A, B and C
    // listed and A leaving, C moves to index 0 and its joinableIndex becomes 0. If the room is
    // itself the last, the two assignments change nothing and pop_back removes it.
    Room* last = joinableRooms.back();
    joinableRooms[room.joinableIndex] = last;
    last->joinableIndex = room.joinableIndex;
    joinableRooms.pop_back();
  }

  // No active player, and the empty-room time-to-live (from the moment it emptied) has run out.
  static bool Abandoned(const Room& room, TimePoint now) {
    // Inactive seats do not keep a room alive. One that emptied at 1,000 ms with a time-to-live of
    // 5,000 counts as abandoned from 6,000 ms on.
    return !room.HasActivePlayer() && now - room.EmptySince() >= Millis(room.Options().emptyTtlMs);
  }

  void RemoveRoom(const std::string& name) {
    auto it = rooms.find(name);
    if (it == rooms.end()) return;
    // The bytes are read and given back while the Room still exists. Unlist must also come before
    // the erase, as joinableRooms holds a plain pointer. LocalRoomDirectory::Release corrects the
    // joinable counts itself, so no SetJoinable call is needed.
    kept->Give(it->second->KeptBytes());
    Unlist(*it->second);
    directory.Release(name);
    // Comes last because `name` may be the room's own string, passed in by RemoveIfAbandoned, and
    // dangles from here on.
    rooms.erase(it);
  }

  void RemoveIfAbandoned(Room& room, TimePoint now) {
    if (Abandoned(room, now)) RemoveRoom(room.Name());
  }

  std::string RoomCode() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string code(kRoomCodeLength, ' ');
    // sizeof includes the terminating zero, so 37 - 1 = 36 characters can be picked.
    for (char& c : code) c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    return code;
  }

  std::optional<Problem> CheckProperties(const net::RoomProperties& current,
                                         const net::RoomProperties& update) const {
    // Keys already present replace a value and do not count as added. With 9 properties and a
    // limit of 10, an update of two existing keys and one new one passes, while two new keys are
    // refused.
    size_t added = 0;
    for (const auto& [key, value] : update) {
      if (key.size() > Limits().maxPropertyKeyLength) {
        return Problem{
            net::ErrorCode::TextTooLong,
            "property key longer than " + std::to_string(Limits().maxPropertyKeyLength) + " bytes"};
      }
      if (value.size() > Limits().maxTextLength) {
        return Problem{net::ErrorCode::TextTooLong,
                       "property value longer than " + std::to_string(Limits().maxTextLength) + " bytes"};
      }
      if (!current.contains(key)) ++added;
    }
    if (current.size() + added > Limits().maxProperties) {
      return Problem{net::ErrorCode::InvalidArgument,
                     "more than " + std::to_string(Limits().maxProperties) + " room properties"};
    }
    return std::nullopt;
  }

  // A negative player time-to-live keeps an inactive seat as long as the room lives; an empty
  // room cannot live for ever.
  std::optional<Problem> CheckTtls(std::optional<int32_t> playerTtlMs, std::optional<int32_t> emptyTtlMs) const {
    // Sees the values as requested, before Ttl replaces a 0, so the service's defaults are not
    // measured against the maximums here. Fields that are absent pass.
    if (emptyTtlMs && *emptyTtlMs < 0)
      return Problem{net::ErrorCode::InvalidArgument, "the empty-room time-to-live cannot be negative"};
    if (emptyTtlMs && *emptyTtlMs > Limits().maxEmptyTtlMs) {
      return Problem{net::ErrorCode::TtlOutOfRange, "the empty-room time-to-live may be at most " +
                                                        std::to_string(Limits().maxEmptyTtlMs) + " ms"};
    }
    if (playerTtlMs && *playerTtlMs > Limits().maxPlayerTtlMs) {
      return Problem{net::ErrorCode::TtlOutOfRange,
                     "the player time-to-live may be at most " + std::to_string(Limits().maxPlayerTtlMs) + " ms"};
    }
    return std::nullopt;
  }

  // 0 stands for the service's default.
  static int32_t Ttl(int32_t requested, int32_t serviceDefault) {
    return requested == 0 ? serviceDefault : requested;
  }

  // ---- seats ---------------------------------------------------------------------------------

  // Puts `connection` into `seat` (already bound to it) and brings it up to date: the others hear
  // of it, it gets the room's state, then the kept items it lacks (all of them for a fresh table,
  // those after `resumeAfter` for a table kept through a drop), a mark that it has caught up, then
  // live traffic.
  void Enter(ConnectionId id, Connection& connection, Room& room, net::ActorNumber actor, bool returning,
             std::optional<uint64_t> resumeAfter = std::nullopt) {
    // ContinueReplay reads the room and the actor from the connection, so both are set before the
    // replay starts.
    connection.room = &room;
    connection.actor = actor;
    const Seat& seat = *room.FindSeat(actor);
    Broadcast(ActiveBut(room, id), net::PlayerEntered{{seat.actor, seat.nickname, true}, returning});
    // A room nobody was active in still names its old master; the newcomer takes over.
    const bool masterChanged = room.ElectMaster();
    // Sent after ElectMaster, so the state in Joined already names the right master.
    Send(id, net::Joined{room.State(), actor, returning});
    // In a room whose last item is 40, a fresh joiner is replayed what is kept of 1 to 40, and one
    // with a resumeAfter of 25 starts at 26.
    Room::ReplayCursor cursor = room.StartReplay(resumeAfter);
    // A pacing output gets the replay in pieces while Out holds live traffic back. Otherwise the
    // whole replay goes out within this call, with a budget too large to be reached.
    if (output.PacesOutput()) {
      connection.replay = std::make_unique<ReplayState>(cursor);
      // Counted before the first piece, since ContinueReplay may finish at once and EndReplay then
      // counts it down again.
      ++replaying;
      ContinueReplay(id, connection);
    } else {
      room.ReplaySome(actor, cursor, SIZE_MAX, [&](const net::ServerMessage& message) { Stream({&id, 1}, message); });
      Send(id, net::CaughtUp{cursor.through});
    }
    // The newcomer is among the recipients; if its replay is still going out, this message waits
    // behind it.
    if (masterChanged) Broadcast(room.ActiveConnections(), net::MasterChanged{room.Master()});
    SyncJoinable(room);
  }

  // The seat of `actor` is left inactive or given up; the room is told and, when the player is
  // gone for good, its objects go with it. The caller decides whether the room itself goes.
  void Depart(Room& room, net::ActorNumber actor, Departure departure, TimePoint now) {
    Seat* seat = room.FindSeat(actor);
    if (!seat) return;
    const bool forGood = departure == Departure::ForGood;
    // Read now because RemoveSeat erases the seat and leaves `seat` dangling.
    const bool createdObjects = seat->createdObjects > 0;
    if (forGood) {
      room.RemoveSeat(actor, now);
    } else {
      room.Deactivate(*seat, now);
    }
    // The leaver is no longer in the active list at this point, so it does not receive its own
    // departure.
    Broadcast(room.ActiveConnections(), net::PlayerLeft{actor, !forGood});
    if (forGood && createdObjects) {
      // The player's creations and the actions on its objects leave the log first; the
      // ObjectsDestroyed item then takes the next sequence number and is appended, which keeps the
      // log in order.
      kept->Give(room.Log().RemoveCreatedBy(actor));
      const net::ObjectsDestroyed destroyed{room.NextSequence(), actor};
      Stream(room.ActiveConnections(), destroyed);
      // Kept, so that a player who was away when they went removes them on its return too; it
      // is small and frees more than it takes, so no budget refuses it.
      RetainedLog::Entry entry{destroyed, actor, RetainedLog::Audience::Everyone, 0, destroyed.sequence, false};
      // Measured with EntryBytes, as Append will measure it, so KeptBytes and the room's own total
      // stay equal. The entry's viewOwner is 0, so a later RemoveCreatedBy for a player leaves it
      // in the log.
      kept->Take(RetainedLog::EntryBytes(entry.message));
      room.Log().Append(std::move(entry));
    }
    if (room.ElectMaster()) Broadcast(room.ActiveConnections(), net::MasterChanged{room.Master()});
    SyncJoinable(room);
  }

  // The connection's way out of its room, by leaving or dropping.
  void LeaveRoomOf(Connection& connection, bool wantsSeatKept, TimePoint now) {
    // Comes first and discards what was held. With the replay still attached, the LeftRoom answer
    // would wait behind items that are no longer going out.
    EndReplay(connection);
    Room& room = *connection.room;
    // A player time-to-live of 0 gives up the seat at once even if keeping it was asked for. A
    // negative one keeps it until the room goes.
    const bool keepSeat = wantsSeatKept && room.Options().playerTtlMs != 0;
    Depart(room, connection.actor, keepSeat ? Departure::KeepSeat : Departure::ForGood, now);
    connection.room = nullptr;
    connection.actor = 0;
    // Must be the last use of `room`, which this call may destroy; the connection's pointer was
    // cleared above.
    RemoveIfAbandoned(room, now);
  }

  void ExpireSeats(Room& room, TimePoint now) {
    const int32_t ttl = room.Options().playerTtlMs;
    if (ttl < 0) return;
    // Collected first, because Depart erases from the seat list that the loop walks.
    std::vector<net::ActorNumber> expired;
    for (const auto& seat : room.Seats()) {
      if (!seat.active && now - seat.inactiveSince >= Millis(ttl)) expired.push_back(seat.actor);
    }
    for (net::ActorNumber actor : expired) Depart(room, actor, Departure::ForGood, now);
  }

  // ---- messages ------------------------------------------------------------------------------

  ReceiveResult On(ConnectionId id, Connection&, const net::Hello&, TimePoint) {
    return Refuse(id, net::ErrorCode::InvalidArgument, "hello was already said");
  }

  // Before the hello the connection has no key; this is the only message it may send.
  void Greet(ConnectionId id, Connection& connection, const net::Hello& hello) {
    // A wrong version or key closes and forgets the connection, so `connection` is dangling after
    // those branches; the client is told why before the close.
    if (hello.protocolVersion != net::kProtocolVersion) {
      Fail(id, net::Operation::Hello, net::ErrorCode::ProtocolVersionMismatch,
           "the server speaks protocol version " + std::to_string(net::kProtocolVersion) + ", not " +
               std::to_string(hello.protocolVersion));
      output.Close(id, "protocol version mismatch");
      Forget(id);
      return;
    }
    if (hello.userKey.size() < kMinUserKeyLength || hello.userKey.size() > kMaxUserKeyLength) {
      Fail(id, net::Operation::Hello, net::ErrorCode::InvalidArgument,
           "the user key must be " + std::to_string(kMinUserKeyLength) + " to " +
               std::to_string(kMaxUserKeyLength) + " bytes");
      output.Close(id, "invalid user key");
      Forget(id);
      return;
    }
    if (hello.nickname.size() > Limits().maxNicknameLength) {
      Fail(id, net::Operation::Hello, net::ErrorCode::TextTooLong,
           "nickname longer than " + std::to_string(Limits().maxNicknameLength) + " bytes");
      // Unlike the two cases above, the connection stays open and may send another Hello until the
      // hello timeout ends it.
      return;
    }
    connection.state.saidHello = true;
    connection.state.userKey = hello.userKey;
    connection.state.nickname = hello.nickname;
    Send(id, net::Welcome{settings.region});
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::CreateRoom& create, TimePoint now) {
    constexpr auto op = net::Operation::Create;
    if (connection.room)
      return Fail(id, op, net::ErrorCode::AlreadyInRoom, "already in room " + connection.room->Name());
    // These checks run before a name is reserved, so their refusals have no reservation to undo.
    if (auto problem = CheckRoomName(create.name)) return Fail(id, op, problem->code, problem->reason);
    if (auto problem = CheckProperties({}, create.options.properties))
      return Fail(id, op, problem->code, problem->reason);
    if (auto problem = CheckTtls(create.options.playerTtlMs, create.options.emptyTtlMs))
      return Fail(id, op, problem->code, problem->reason);

    // The directory counts the rooms of every shard, so the limits hold for the whole server:
    // in all, for this connection and for its address.
    std::vector<OwnerQuota> owners{{"connection " + std::to_string(id), Limits().maxRoomsPerConnection}};
    // A connection without a known address gets no address quota; otherwise unrelated connections
    // would be counted together under an empty one.
    if (!connection.state.address.empty())
      owners.push_back({"address " + connection.state.address, Limits().maxRoomsPerAddress});
    // Answers Full and OwnerFull alone. NameTaken is dealt with where the name is tried, since for
    // a drawn code it just means another draw.
    const auto refusal = [&](ReserveResult reserved) {
      if (reserved == ReserveResult::Full) return Fail(id, op, net::ErrorCode::TooManyRooms, "the server is full");
      return Fail(id, op, net::ErrorCode::RoomQuotaReached,
                  "this connection or its address holds as many rooms as it may (" +
                      std::to_string(Limits().maxRoomsPerConnection) + " per connection, " +
                      std::to_string(Limits().maxRoomsPerAddress) + " per address)");
    };
    std::string name = create.name;
    if (name.empty()) {
      for (int attempt = 0; attempt < kRoomCodeAttempts && name.empty(); ++attempt) {
        std::string code = RoomCode();
        const ReserveResult reserved = directory.Reserve(code, settings.shard, Limits().maxRooms, owners);
        // Another code would not help against either limit, so the loop ends here. NameTaken
        // leaves `name` empty and lets it go on.
        if (reserved == ReserveResult::Full || reserved == ReserveResult::OwnerFull) return refusal(reserved);
        if (reserved == ReserveResult::Reserved) name = std::move(code);
      }
      if (name.empty()) return Fail(id, op, net::ErrorCode::TooManyRooms, "no free room code");
    } else {
      switch (const ReserveResult reserved = directory.Reserve(name, settings.shard, Limits().maxRooms, owners)) {
        case ReserveResult::Reserved:
          break;
        case ReserveResult::Full:
        case ReserveResult::OwnerFull:
          return refusal(reserved);
        case ReserveResult::NameTaken:
          return Fail(id, op, net::ErrorCode::RoomNameTaken, "A room named " + name + " exists");
      }
    }

    net::RoomOptions options = create.options;
    // Capped at 255 before the cast to uint8_t: a limit of 300 becomes 255, where the bare cast
    // would give 44. A request for 0 or for more than this gets this maximum.
    const size_t serverMax = std::min<size_t>(Limits().maxPlayersPerRoom, UINT8_MAX);
    if (options.maxPlayers == 0 || options.maxPlayers > serverMax)
      options.maxPlayers = static_cast<uint8_t>(serverMax);
    options.playerTtlMs = Ttl(options.playerTtlMs, Limits().defaultPlayerTtlMs);
    options.emptyTtlMs = Ttl(options.emptyTtlMs, Limits().defaultEmptyTtlMs);

    const Room::Budget budget{Limits().maxRetainedPerRoom, Limits().maxRetainedBytesPerRoom,
                              Limits().maxTableHistoryBytesPerRoom};
    auto owned = std::make_unique<Room>(name, std::move(options), budget, now);
    // Bound before the unique_ptr moves into the map; the move does not relocate the Room itself,
    // so the reference stays valid.
    Room& room = *owned;
    rooms.emplace(std::move(name), std::move(owned));
    // The creator gets actor number 1 and, as the first player, the master role. The stream is
    // still empty, so Enter has nothing to replay.
    const Seat& seat = room.AddPlayer(connection.state.userKey, connection.state.nickname, id);
    Enter(id, connection, room, seat.actor, false);
    return ReceiveResult::Handled();
  }

  // The checks every join by name or at random shares, then the new seat.
  ReceiveResult JoinExisting(ConnectionId id, Connection& connection, Room& room, net::Operation op) {
    // Comes before the open and full checks, so a player who has an inactive seat is told to
    // rejoin even when the room is closed or full; a rejoin checks neither.
    if (const Seat* seat = room.FindSeatByKey(connection.state.userKey)) {
      if (seat->active) return Fail(id, op, net::ErrorCode::AlreadyInRoom, "already in room " + room.Name());
      return Fail(id, op, net::ErrorCode::SeatIsInactive, "rejoin to take back your seat");
    }
    if (!room.Options().open)
      return Fail(id, op, net::ErrorCode::RoomClosed, "Room " + room.Name() + " is closed");
    // Inactive seats count as taken, so a room can be full with fewer players connected than it
    // allows.
    if (!room.HasFreePlace())
      return Fail(id, op, net::ErrorCode::RoomFull, "Room " + room.Name() + " is full");
    if (!room.ActorNumbersLeft()) {
      return Fail(id, op, net::ErrorCode::ActorLimitReached,
                  "Room " + room.Name() + " has given out all of its " + std::to_string(net::kMaxActorNumber) +
                      " actor numbers");
    }
    // No resume point means a fresh table, so the history must cover everything after item 0. A
    // rejoin with a later resumeAfter asks for less and may pass where this fails.
    if (!room.CanCatchUp(std::nullopt)) return FailIncompleteHistory(id, op, room);
    const Seat& seat = room.AddPlayer(connection.state.userKey, connection.state.nickname, id);
    Enter(id, connection, room, seat.actor, false);
    return ReceiveResult::Handled();
  }

  ReceiveResult FailIncompleteHistory(ConnectionId id, net::Operation op, const Room& room) {
    return Fail(id, op, net::ErrorCode::TableHistoryIncomplete,
                "The game in room " + room.Name() +
                    " has run longer than its table history holds; its table cannot be rebuilt here");
  }

  std::optional<Problem> CheckRoomName(const std::string& name) const {
    if (name.size() <= Limits().maxRoomNameLength) return std::nullopt;
    return Problem{net::ErrorCode::TextTooLong,
                   "room name longer than " + std::to_string(Limits().maxRoomNameLength) + " bytes"};
  }

  // A room that is not here may live in another shard, which must then handle the message.
  std::optional<ReceiveResult> RouteByName(const std::string& name) {
    auto shard = directory.Find(name);
    // Gives nothing when the directory does not know the name or names this very shard, where
    // LocalRoom has already found no room. Routing there would send the message round in a circle.
    if (shard && *shard != settings.shard) return ReceiveResult::RoutedTo(*shard);
    return std::nullopt;
  }

  // A room of another server: the client is told where, and goes there itself.
  std::optional<ReceiveResult> SendElsewhere(ConnectionId id, net::Operation op,
                                             const std::optional<RoomElsewhere>& elsewhere) {
    // The location travels as the text of the failure: the service's address, a '#', then the
    // encoded name. A room called "my room#1" is written my%20room%231, so its own '#' cannot be
    // taken for the separator.
    if (!elsewhere) return std::nullopt;
    return Fail(id, op, net::ErrorCode::RoomOnAnotherServer,
                elsewhere->serviceUrl + "#" + PercentEncoded(elsewhere->name));
  }

  static std::string PercentEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
      // Converted to unsigned first: isalnum is undefined for negative values other than EOF, and
      // a negative byte would give a negative index into kHex.
      const auto byte = static_cast<unsigned char>(c);
      if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
        out.push_back(c);
      } else {
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
      }
    }
    return out;
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::JoinRoom& join, TimePoint) {
    constexpr auto op = net::Operation::Join;
    if (connection.room)
      return Fail(id, op, net::ErrorCode::AlreadyInRoom, "already in room " + connection.room->Name());
    if (auto problem = CheckRoomName(join.name)) return Fail(id, op, problem->code, problem->reason);
    // Looks in this shard first, then asks for another shard of this server, then for another
    // server. RoomNotFound is the answer when all three come up empty.
    Room* room = LocalRoom(join.name);
    if (!room) {
      if (auto routed = RouteByName(join.name)) return *routed;
      if (auto sent = SendElsewhere(id, op, directory.FindElsewhere(join.name))) return *sent;
      return Fail(id, op, net::ErrorCode::RoomNotFound, "No room named " + join.name);
    }
    return JoinExisting(id, connection, *room, op);
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::JoinRandomRoom&, TimePoint) {
    constexpr auto op = net::Operation::JoinRandom;
    if (connection.room)
      return Fail(id, op, net::ErrorCode::AlreadyInRoom, "already in room " + connection.room->Name());
    // A room of this shard is taken first: asking the directory could send the connection to
    // another shard that, by the time it arrives, has none left and sends it back.
    if (joinableRooms.empty()) {
      // If the directory names another shard, the connection moves there; if it names none,
      // another server may have a room. Should it name this shard, whose list is empty, the join
      // fails below instead of being routed back here.
      auto shard = directory.PickShardWithJoinableRoom(random());
      if (shard && *shard != settings.shard) return ReceiveResult::RoutedTo(*shard);
      if (!shard) {
        if (auto sent = SendElsewhere(id, op, directory.PickElsewhere(random()))) return *sent;
      }
      return Fail(id, op, net::ErrorCode::NoRandomRoom, "No open room with a free place");
    }
    Room& room = *joinableRooms[random() % joinableRooms.size()];
    return JoinExisting(id, connection, room, op);
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::RejoinRoom& rejoin, TimePoint) {
    constexpr auto op = net::Operation::Rejoin;
    if (connection.room)
      return Fail(id, op, net::ErrorCode::AlreadyInRoom, "already in room " + connection.room->Name());
    if (auto problem = CheckRoomName(rejoin.name)) return Fail(id, op, problem->code, problem->reason);
    Room* room = LocalRoom(rejoin.name);
    if (!room) {
      if (auto routed = RouteByName(rejoin.name)) return *routed;
      if (auto sent = SendElsewhere(id, op, directory.FindElsewhere(rejoin.name))) return *sent;
      return Fail(id, op, net::ErrorCode::RoomNotFound, "No room named " + rejoin.name);
    }
    Seat* seat = room->FindSeatByKey(connection.state.userKey);
    if (!seat)
      return Fail(id, op, net::ErrorCode::NoSeatToRejoin, "No seat to rejoin in room " + rejoin.name);
    // A position past the end cannot belong to this stream. With the room at item 40, a
    // resumeAfter of 41 is refused, while 40 is accepted and leaves nothing to replay.
    if (rejoin.resumeAfter && *rejoin.resumeAfter > room->LastSequence()) {
      return Fail(id, op, net::ErrorCode::InvalidArgument,
                  "item " + std::to_string(*rejoin.resumeAfter) + " is not in the stream of room " + rejoin.name);
    }
    if (!room->CanCatchUp(rejoin.resumeAfter)) return FailIncompleteHistory(id, op, *room);
    if (seat->active) {
      // The old connection is dead but not yet known to be: the key proves this one is the player.
      const ConnectionId old = seat->connection;
      // Forget leaves the seat active, so Activate swaps the connection in place: the room does
      // not count as empty in between and no PlayerLeft goes out. A later Drop of the old
      // connection finds nothing and returns.
      Forget(old);
      output.Close(old, "seat taken over by a new connection");
    }
    room->Activate(*seat, id);
    Enter(id, connection, *room, seat->actor, true, rejoin.resumeAfter);
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::LeaveRoom& leave, TimePoint now) {
    if (!connection.room) return Fail(id, net::Operation::Leave, net::ErrorCode::NotInRoom, "not in a room");
    // becomeInactive is a wish that a player time-to-live of 0 overrides. The room may no longer
    // exist after this call.
    LeaveRoomOf(connection, leave.becomeInactive, now);
    Send(id, net::LeftRoom{});
    return ReceiveResult::Handled();
  }

  // Only the master changes the room's options, but any player may open or close the room (the
  // game reopens it on every peer when a player drops); the room hears only what changed.
  ReceiveResult On(ConnectionId id, Connection& connection, const net::SetRoomOptions& update, TimePoint) {
    if (!connection.room) return Refuse(id, net::ErrorCode::NotInRoom, "not in a room");
    Room& room = *connection.room;
    // An update that names no field at all also counts as onlyOpen; it passes the master check and
    // then changes nothing.
    const bool onlyOpen = !update.visible && !update.playerTtlMs && !update.emptyTtlMs && update.properties.empty();
    if (connection.actor != room.Master() && !onlyOpen)
      return Refuse(id, net::ErrorCode::NotMaster, "only the master changes the room's options but its open flag");
    net::RoomOptions& options = room.MutableOptions();
    // Both checks come before the first assignment, so a refused update leaves the options as they
    // were.
    if (auto problem = CheckProperties(options.properties, update.properties))
      return Refuse(id, std::move(*problem));
    if (auto problem = CheckTtls(update.playerTtlMs, update.emptyTtlMs)) return Refuse(id, std::move(*problem));
    net::RoomOptionsChanged change;
    // Copies a requested value into the options and into `change`, but only when it is present and
    // differs. Repeating the current value therefore neither appears in the broadcast nor causes
    // one.
    const auto apply = [](auto& field, const auto& requested, auto& changed) {
      if (!requested || *requested == field) return false;
      field = *requested;
      changed = *requested;
      return true;
    };
    bool changed = apply(options.open, update.open, change.open);
    // The |= operator evaluates its right side even when `changed` is already true; with || the
    // later fields would be skipped after the first change.
    changed |= apply(options.visible, update.visible, change.visible);
    if (update.playerTtlMs) {
      // A requested 0 is replaced by the default before the comparison, so asking for 0 in a room
      // already on the default is no change.
      changed |= apply(options.playerTtlMs, std::optional(Ttl(*update.playerTtlMs, Limits().defaultPlayerTtlMs)),
                       change.playerTtlMs);
    }
    if (update.emptyTtlMs) {
      changed |= apply(options.emptyTtlMs, std::optional(Ttl(*update.emptyTtlMs, Limits().defaultEmptyTtlMs)),
                       change.emptyTtlMs);
    }
    for (const auto& [key, value] : update.properties) {
      // try_emplace leaves an existing value alone and inserts a new one. `added` is needed as
      // well, because after an insertion the two values are equal and a new key would look
      // unchanged.
      auto [it, added] = options.properties.try_emplace(key, value);
      if (!added && it->second == value) continue;
      it->second = value;
      change.properties[key] = value;
      changed = true;
    }
    if (!changed) return ReceiveResult::Handled();
    Broadcast(room.ActiveConnections(), change);
    SyncJoinable(room);
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::SetNickname& set, TimePoint) {
    if (set.nickname.size() > Limits().maxNicknameLength) {
      return Refuse(id, net::ErrorCode::TextTooLong,
                    "nickname longer than " + std::to_string(Limits().maxNicknameLength) + " bytes");
    }
    // Kept on the connection as well, because seats added for it later take their nickname from
    // here.
    connection.state.nickname = set.nickname;
    if (Room* room = connection.room) {
      // A connection that has a room has an active seat under its actor number: expiry takes
      // inactive seats only, and a takeover forgets the old connection. FindSeat therefore cannot
      // return null here.
      room->FindSeat(connection.actor)->nickname = set.nickname;
      Broadcast(room->ActiveConnections(), net::NicknameChanged{connection.actor, set.nickname});
    }
    return ReceiveResult::Handled();
  }

  static Problem ServerMemoryFull() {
    return Problem{net::ErrorCode::ServerMemoryFull, "the server keeps as much for later joiners as its memory allows"};
  }

  // Takes `bytes` for one more entry of `room`'s log from the room's and the server's budgets.
  std::optional<Problem> TakeForLog(Room& room, size_t bytes) {
    // The room's limits are merely tested, whereas the server's budget is actually taken, so a
    // refusal by either changes nothing. After success the caller must append an entry of the same
    // size, since RemoveRoom later gives back what the log has counted.
    if (!room.Log().Fits(bytes)) return Problem{net::ErrorCode::RetainedLogFull, "the room's log is full"};
    if (!kept->TryTake(bytes)) return ServerMemoryFull();
    return std::nullopt;
  }

  std::optional<Problem> CheckAction(const net::SendAction& action) const {
    if (action.name.size() > Limits().maxActionNameLength) {
      return Problem{net::ErrorCode::TextTooLong,
                     "action name longer than " + std::to_string(Limits().maxActionNameLength) + " bytes"};
    }
    if (action.args.size() > Limits().maxActionArgs) {
      return Problem{net::ErrorCode::InvalidArgument,
                     "more than " + std::to_string(Limits().maxActionArgs) + " action arguments"};
    }
    for (const auto& arg : action.args) {
      const auto* text = std::get_if<std::string>(&arg);
      if (text && text->size() > Limits().maxTextLength) {
        return Problem{net::ErrorCode::TextTooLong,
                       "action text longer than " + std::to_string(Limits().maxTextLength) + " bytes"};
      }
    }
    return std::nullopt;
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::SendAction& action, TimePoint) {
    if (!connection.room) return Refuse(id, net::ErrorCode::NotInRoom, "not in a room");
    if (auto problem = CheckAction(action)) return Refuse(id, std::move(*problem));
    Room& room = *connection.room;
    // At most one of these two is true, and it decides where the item is kept: the retained log,
    // the table history, or nowhere.
    const bool retained = IsRetained(action.target);
    const bool history = action.target == net::ActionTarget::AllViaServerBuffered;

    // The sender has already run All, AllBuffered and its own Master actions.
    std::span<const ConnectionId> to;
    // `to` views either `recipients` or the room's active list, so neither may change before
    // Stream has read it.
    switch (action.target) {
      case net::ActionTarget::All:
      case net::ActionTarget::AllBuffered:
      case net::ActionTarget::OthersBuffered:
        to = ActiveBut(room, id);
        break;
      case net::ActionTarget::AllViaServer:
      case net::ActionTarget::AllViaServerBuffered:
        to = room.ActiveConnections();
        break;
      case net::ActionTarget::Master:
        recipients.clear();
        if (connection.actor != room.Master()) {
          if (const Seat* master = room.FindSeat(room.Master()); master && master->active) {
            recipients.push_back(master->connection);
          }
        }
        to = recipients;
        break;
    }
    const bool ranBySender = action.target == net::ActionTarget::All || action.target == net::ActionTarget::AllBuffered;
    // With nobody to tell and nothing to keep, no message is built. An All action still uses up a
    // sequence number and the sender is told it, just as when others are present.
    if (to.empty() && !retained && !history) {
      ++stats.actionsReceived;
      if (ranBySender) Send(id, net::Sequenced{room.NextSequence()});
      return ReceiveResult::Handled();
    }

    // Refilled in place to reuse the string and vector memory. The previous action's values are
    // still in it, so each field has to be set again; the sequence follows once the budgets have
    // agreed.
    auto& delivered = std::get<net::ActionDelivered>(actionMessage);
    delivered.sender = connection.actor;
    delivered.view = action.view;
    delivered.name.assign(action.name);
    delivered.args.assign(action.args.begin(), action.args.end());
    delivered.replayed = false;
    // What the item will hold is taken from the budgets before anyone hears of it.
    size_t taken = 0;
    if (retained) {
      // The sequence is not set yet, which does not matter: EntryBytes looks at the name and the
      // arguments only.
      taken = RetainedLog::EntryBytes(actionMessage);
      if (auto problem = TakeForLog(room, taken)) return Refuse(id, std::move(*problem));
    } else if (history) {
      // A full log refuses the action. The history may let its oldest items go instead, so here
      // just the server-wide budget can refuse.
      taken = room.History().GrowthFor(TableHistory::EntryBytes(delivered));
      if (!kept->TryTake(taken)) return Refuse(id, ServerMemoryFull());
    }
    ++stats.actionsReceived;
    // Numbered after the last possible refusal, so a refused action leaves no gap in the stream.
    delivered.sequence = room.NextSequence();
    Stream(to, actionMessage);
    if (ranBySender) Send(id, net::Sequenced{delivered.sequence});
    if (history) {
      // The oldest items may go to make room: the budget gets back what the history let go.
      const size_t before = room.History().Bytes();
      room.History().Append(delivered);
      // If the history held 100 bytes, 20 were taken and it now holds 110, then 110 is added and
      // 120 given back. Together with the 20 taken earlier, the count has grown by 10, just as the
      // history has.
      kept->Take(room.History().Bytes());
      kept->Give(before + taken);
    }
    if (retained) {
      // The entry belongs to the creator of the object the action was sent on, whoever sent it, so
      // it leaves the log with that player's objects.
      RetainedLog::Entry entry{actionMessage,
                               connection.actor,
                               action.target == net::ActionTarget::OthersBuffered
                                   ? RetainedLog::Audience::OthersThanSender
                                   : RetainedLog::Audience::Everyone,
                               OwnerOfView(action.view),
                               delivered.sequence,
                               ranBySender};
      // Set on the log's own copy, after the live recipients got the message with `replayed`
      // false.
      std::get<net::ActionDelivered>(entry.message).replayed = true;
      room.Log().Append(std::move(entry));
    }
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::LoadScene& load, TimePoint) {
    if (!connection.room) return Refuse(id, net::ErrorCode::NotInRoom, "not in a room");
    Room& room = *connection.room;
    if (connection.actor != room.Master())
      return Refuse(id, net::ErrorCode::NotMaster, "only the master loads a scene");
    // SceneSwitched has no part that EntryBytes counts separately, so an empty one already gives
    // the entry's size.
    if (auto problem = TakeForLog(room, RetainedLog::EntryBytes(net::SceneSwitched{})))
      return Refuse(id, std::move(*problem));
    net::SceneSwitched switched{room.NextSequence(), connection.actor, load.sceneIndex, false};
    Stream(ActiveBut(room, id), switched);
    Send(id, net::Sequenced{switched.sequence});
    switched.replayed = true;
    // The final `true` is ranBySender: a master that rejoins with its table intact is not sent its
    // own scene switch again. `switched` was marked as replayed only after the live copies went
    // out.
    room.Log().Append({switched, connection.actor, RetainedLog::Audience::Everyone, 0, switched.sequence, true});
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::CreateObject& create, TimePoint) {
    if (!connection.room) return Refuse(id, net::ErrorCode::NotInRoom, "not in a room");
    Room& room = *connection.room;
    // Actions sent on the object take their log owner from the view, so an identity with another
    // actor's number would tie those entries to that player's departure instead of the creator's.
    if (OwnerOfView(create.view) != connection.actor) {
      return Refuse(id, net::ErrorCode::InvalidArgument,
                    "object identity " + std::to_string(create.view) + " is not one of actor " +
                        std::to_string(connection.actor));
    }
    if (create.path.size() > Limits().maxTextLength) {
      return Refuse(id, net::ErrorCode::TextTooLong,
                    "object path longer than " + std::to_string(Limits().maxTextLength) + " bytes");
    }
    // Among the fields of ObjectCreated only the path adds to the entry's size, so measuring one
    // with just the path gives what Append will count.
    if (auto problem = TakeForLog(room, RetainedLog::EntryBytes(net::ObjectCreated{.path = create.path})))
      return Refuse(id, std::move(*problem));
    net::ObjectCreated created{
        room.NextSequence(), connection.actor, create.view, create.path, create.x, create.y, create.z, false};
    Stream(ActiveBut(room, id), created);
    Send(id, net::Sequenced{created.sequence});
    created.replayed = true;
    // Read out before `created` is moved into the entry.
    const uint64_t sequence = created.sequence;
    room.Log().Append(
        {std::move(created), connection.actor, RetainedLog::Audience::Everyone, connection.actor, sequence, true});
    // Depart asks whether this is above zero to decide if a final departure must clear the log and
    // announce ObjectsDestroyed.
    ++room.FindSeat(connection.actor)->createdObjects;
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::ReportTableDigest& report, TimePoint) {
    if (!connection.room) return Refuse(id, net::ErrorCode::NotInRoom, "not in a room");
    Room& room = *connection.room;
    if (report.digest.size() > Limits().maxDigestLength) {
      return Refuse(id, net::ErrorCode::TextTooLong,
                    "table digest longer than " + std::to_string(Limits().maxDigestLength) + " bytes");
    }
    if (report.sequence > room.LastSequence()) {
      return Refuse(id, net::ErrorCode::InvalidArgument,
                    "item " + std::to_string(report.sequence) + " is not in the room's stream yet");
    }
    auto differing = room.Digests().Report(report.sequence, connection.actor, report.digest, room.Master());
    if (!differing) return ReceiveResult::Handled();
    // One word per item and set of players is enough.
    if (room.toldDiffering == std::make_pair(report.sequence, *differing)) return ReceiveResult::Handled();
    room.toldDiffering = {report.sequence, *differing};
    Broadcast(room.ActiveConnections(), net::TablesDiffer{report.sequence, *differing});
    // The operator's notice goes out once per room, while the players are told again whenever the
    // item or the set of differing players changes from the last one told.
    if (!room.tablesDifferLogged) {
      room.tablesDifferLogged = true;
      std::string actors;
      for (net::ActorNumber actor : *differing) actors += (actors.empty() ? "" : ", ") + std::to_string(actor);
      output.Notice("room " + room.Name() + ": the tables of actors " + actors + " differ from the others' at item " +
                    std::to_string(report.sequence));
    }
    ++stats.tablesDiffer;
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection&, const net::Ping& ping, TimePoint) {
    // Takes the ordinary way out, so during a replay the Pong waits behind it with everything
    // else.
    Send(id, net::Pong{ping.clientTimeUs});
    return ReceiveResult::Handled();
  }

  void RefuseOverRate(ConnectionId id, Connection& connection, TimePoint now) {
    static constexpr std::string_view kReason = "over the message rate";
    auto& last = connection.state.lastRateNotice;
    // Limits the answers, not the count: refusals at 0, 0.4 and 1.0 seconds send notices at 0 and
    // 1.0, and all three reach CountRefusal. Answering each message of a flood would fill the
    // client's own send queue.
    if (!last || now - *last >= kRateNoticeInterval) {
      last = now;
      Send(id, net::Refused{net::ErrorCode::RateLimited, std::string(kReason)});
    }
    CountRefusal(id, net::ErrorCode::RateLimited, kReason);
  }
};

RoomServiceCore::RoomServiceCore(CoreSettings settings, RoomDirectory& directory, CoreOutput& output)
    : impl_(std::make_unique<Impl>(std::move(settings), directory, output)) {}

// Defaulted here, where Impl is complete, as the unique_ptr needs in order to delete it.
RoomServiceCore::~RoomServiceCore() = default;

void RoomServiceCore::Open(ConnectionId connection, TimePoint now, std::string_view address) {
  const auto& limits = impl_->Limits();
  // try_emplace leaves a connection that is already open untouched, and `added` keeps it from
  // being queued for the hello timeout a second time.
  const auto [it, added] = impl_->connections.try_emplace(
      connection, Connection{ConnectionState(RateLimiter(limits.messagesPerSecond, limits.messageBurst, now),
                                             std::string(address)),
                             nullptr, 0, nullptr});
  if (added) impl_->awaitingHello.emplace_back(now, connection);
}

ReceiveResult RoomServiceCore::Receive(ConnectionId connection, const net::ClientMessage& message,
                                       TimePoint now) {
  Impl& impl = *impl_;
  auto it = impl.connections.find(connection);
  if (it == impl.connections.end())
    return impl.Refuse(connection, net::ErrorCode::NotConnected, "say hello first");
  Connection& state = it->second;
  // Charged ahead of the hello check and the handlers, so messages that are then refused cost a
  // token as well.
  if (!state.state.rate.TryTake(now)) {
    impl.RefuseOverRate(connection, state, now);
    return ReceiveResult::Handled();
  }
  if (!state.state.saidHello) {
    if (const auto* hello = std::get_if<net::Hello>(&message)) {
      impl.Greet(connection, state, *hello);
      // Greet may have erased the connection, so `state` must not be used after it.
      return ReceiveResult::Handled();
    }
    return impl.Refuse(connection, net::ErrorCode::NotConnected, "say hello first");
  }
  // The overload of On is chosen by the message's type at compile time; a new kind of
  // ClientMessage without a matching On does not compile.
  const ReceiveResult result =
      std::visit([&](const auto& m) { return impl.On(connection, state, m, now); }, message);
  // The shard that handles the message counts it.
  if (result.kind == ReceiveResult::Kind::Routed) state.state.rate.Refund();
  // Runs after the handler and the refund have finished with `state`, because a drop may erase
  // this very connection.
  impl.ProcessDrops(now);
  return result;
}

void RoomServiceCore::Drop(ConnectionId connection, TimePoint now) {
  auto it = impl_->connections.find(connection);
  if (it == impl_->connections.end()) return;
  // Asks for the seat to be kept, so the player can rejoin within its time-to-live. The room is
  // told before the connection is forgotten, as LeaveRoomOf still needs it.
  if (it->second.room) impl_->LeaveRoomOf(it->second, true, now);
  impl_->Forget(connection);
  impl_->ProcessDrops(now);
}

void RoomServiceCore::Tick(TimePoint now) {
  Impl& impl = *impl_;
  // Names are collected and the rooms removed afterwards, because erasing from the map inside the
  // loop would invalidate its iterator. Expiring a seat does not move the moment the room emptied,
  // so both checks can follow each other.
  std::vector<std::string> abandoned;
  for (auto& [name, room] : impl.rooms) {
    impl.ExpireSeats(*room, now);
    if (Impl::Abandoned(*room, now)) abandoned.push_back(name);
  }
  for (const auto& name : abandoned) impl.RemoveRoom(name);

  const auto helloTimeout = std::chrono::milliseconds(impl.Limits().helloTimeoutMs);
  // The queue is in opening order, so the loop can stop at the first connection that still has
  // time left.
  while (!impl.awaitingHello.empty() && now - impl.awaitingHello.front().first >= helloTimeout) {
    const ConnectionId id = impl.awaitingHello.front().second;
    impl.awaitingHello.pop_front();
    auto it = impl.connections.find(id);
    if (it == impl.connections.end() || it->second.state.saidHello) continue;
    impl.Fail(id, net::Operation::Hello, net::ErrorCode::HelloTimeout,
              "no hello within " + std::to_string(impl.Limits().helloTimeoutMs) + " ms");
    impl.Forget(id);
    impl.output.Close(id, "no hello in time");
  }
  impl.ProcessDrops(now);
}

void RoomServiceCore::Drained(ConnectionId connection, TimePoint now) {
  Impl& impl = *impl_;
  auto it = impl.connections.find(connection);
  // A late call finds the replay finished or the connection gone and is ignored. An overflowed
  // replay is already due to be dropped and gets no further piece.
  if (it == impl.connections.end() || !it->second.replay || it->second.replay->overflowed) return;
  impl.ContinueReplay(connection, it->second);
  impl.ProcessDrops(now);
}

ConnectionStatePtr RoomServiceCore::Detach(ConnectionId connection) {
  auto it = impl_->connections.find(connection);
  // A connection that sits in a room cannot move: its seat and its place in the active list belong
  // to this shard. Null therefore means unknown or still in a room.
  if (it == impl_->connections.end() || it->second.room) return nullptr;
  ConnectionStatePtr state(new ConnectionState(std::move(it->second.state)));
  impl_->Forget(connection);
  return state;
}

void RoomServiceCore::Attach(ConnectionId connection, ConnectionStatePtr state) {
  if (!state) return;
  // The rate limiter arrives with its remaining tokens, so changing shards brings no fresh burst.
  // Receive refunds a routed message's token before returning, so a Detach after that carries the
  // refund along. The connection starts here without a room or a replay.
  impl_->connections.insert_or_assign(connection, Connection{std::move(*state), nullptr, 0, nullptr});
}

void RoomServiceCore::RefuseFrame(ConnectionId connection, net::ErrorCode code, std::string_view reason) {
  // Neither takes a token nor requires an open connection.
  impl_->Refuse(connection, code, std::string(reason));
}

CoreStats RoomServiceCore::Stats() const {
  // Event counters are copied from the running totals. The sizes below are summed up at each call,
  // so they start from zero in this copy and the cost grows with the number of rooms.
  CoreStats stats = impl_->stats;
  stats.rooms = impl_->rooms.size();
  for (const auto& [name, room] : impl_->rooms) {
    stats.tableHistoryBytes += room->History().Bytes();
    stats.retainedLogBytes += room->Log().Bytes();
    stats.tableHistoryItems += room->History().Entries().size();
    if (room->History().EverTrimmed()) ++stats.roomsWithTrimmedHistory;
  }
  stats.connections = impl_->connections.size();
  stats.replaying = impl_->replaying;
  return stats;
}

}  // namespace wabah::server
