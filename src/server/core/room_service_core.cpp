#include "server/core/room_service_core.h"

#include <algorithm>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/core/rate_limiter.h"
#include "server/core/room.h"

namespace wabah::server {

// What a connection carries from shard to shard: everything but its place in a room.
struct ConnectionState {
  explicit ConnectionState(RateLimiter limiter) : rate(limiter) {}

  bool saidHello = false;
  std::string userKey;
  std::string nickname;
  RateLimiter rate;
  std::optional<TimePoint> lastRateNotice;
};

void ConnectionStateDeleter::operator()(ConnectionState* state) const { delete state; }

namespace {

constexpr size_t kMinUserKeyLength = 16;
constexpr size_t kMaxUserKeyLength = 64;
constexpr size_t kRoomCodeLength = 6;
constexpr int kRoomCodeAttempts = 32;
constexpr auto kRateNoticeInterval = std::chrono::seconds(1);

struct Connection {
  ConnectionState state;
  Room* room = nullptr;
  net::ActorNumber actor = 0;
};

struct Problem {
  net::ErrorCode code;
  std::string reason;
};

enum class Departure { KeepSeat, ForGood };

std::chrono::milliseconds Millis(int32_t value) { return std::chrono::milliseconds(value); }

bool IsRetained(net::ActionTarget target) {
  return target == net::ActionTarget::AllBuffered || target == net::ActionTarget::OthersBuffered;
}

net::ActorNumber OwnerOfView(net::ViewId view) {
  return static_cast<net::ActorNumber>(view >> net::kCreatedViewShift);
}

}  // namespace

struct RoomServiceCore::Impl {
  Impl(CoreSettings settings, RoomDirectory& directory, CoreOutput& output)
      : settings(std::move(settings)),
        directory(directory),
        output(output),
        random(this->settings.randomSeed) {}

  CoreSettings settings;
  RoomDirectory& directory;
  CoreOutput& output;
  std::mt19937_64 random;
  std::unordered_map<ConnectionId, Connection> connections;
  std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
  std::vector<Room*> joinableRooms;  // what a random join picks from, kept in step with the directory
  // Reused for every delivery to spare the allocation; the output must not call back into the
  // core while it handles a delivery.
  std::vector<ConnectionId> recipients;
  net::ServerMessage actionMessage{net::ActionDelivered{}};  // reused likewise, keeping its capacity
  CoreStats stats;

  const ServiceLimits& Limits() const { return settings.limits; }

  // ---- output --------------------------------------------------------------------------------

  void Send(ConnectionId to, const net::ServerMessage& message) { output.Deliver({&to, 1}, message); }

  void CountRefusal(ConnectionId connection, net::ErrorCode code, std::string_view reason) {
    ++stats.refusals;
    output.Refusal(connection, code, reason);
  }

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
    recipients.clear();
    for (ConnectionId id : room.ActiveConnections()) {
      if (id != except) recipients.push_back(id);
    }
    return recipients;
  }

  void Broadcast(std::span<const ConnectionId> to, const net::ServerMessage& message) {
    if (!to.empty()) output.Deliver(to, message);
  }

  // An item of the room's ordered stream.
  void Stream(std::span<const ConnectionId> to, const net::ServerMessage& message) {
    if (to.empty()) return;
    output.Deliver(to, message);
    stats.deliveries += to.size();
  }

  // ---- rooms and the directory ---------------------------------------------------------------

  Room* LocalRoom(const std::string& name) {
    auto it = rooms.find(name);
    return it == rooms.end() ? nullptr : it->second.get();
  }

  // Called after every change of a room's open or visible flag or of its seats.
  void SyncJoinable(Room& room) {
    const bool joinable = room.Joinable();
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
    Room* last = joinableRooms.back();
    joinableRooms[room.joinableIndex] = last;
    last->joinableIndex = room.joinableIndex;
    joinableRooms.pop_back();
  }

  // No active player, and the empty-room time-to-live (from the moment it emptied) has run out.
  static bool Abandoned(const Room& room, TimePoint now) {
    return !room.HasActivePlayer() && now - room.EmptySince() >= Millis(room.Options().emptyTtlMs);
  }

  void RemoveRoom(const std::string& name) {
    auto it = rooms.find(name);
    if (it == rooms.end()) return;
    Unlist(*it->second);
    directory.Release(name);
    rooms.erase(it);
  }

  void RemoveIfAbandoned(Room& room, TimePoint now) {
    if (Abandoned(room, now)) RemoveRoom(room.Name());
  }

  std::string RoomCode() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string code(kRoomCodeLength, ' ');
    for (char& c : code) c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
    return code;
  }

  std::optional<Problem> CheckProperties(const net::RoomProperties& current,
                                         const net::RoomProperties& update) const {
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

  static std::optional<Problem> CheckEmptyTtl(int32_t emptyTtlMs) {
    if (emptyTtlMs >= 0) return std::nullopt;
    return Problem{net::ErrorCode::InvalidArgument, "the empty-room time-to-live cannot be negative"};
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
    connection.room = &room;
    connection.actor = actor;
    const Seat& seat = *room.FindSeat(actor);
    Broadcast(ActiveBut(room, id), net::PlayerEntered{{seat.actor, seat.nickname, true}, returning});
    // A room nobody was active in still names its old master; the newcomer takes over.
    const bool masterChanged = room.ElectMaster();
    Send(id, net::Joined{room.State(), actor, returning});
    room.Replay(actor, resumeAfter, [&](const net::ServerMessage& message) { Stream({&id, 1}, message); });
    Send(id, net::CaughtUp{room.LastSequence()});
    if (masterChanged) Broadcast(room.ActiveConnections(), net::MasterChanged{room.Master()});
    SyncJoinable(room);
  }

  // The seat of `actor` is left inactive or given up; the room is told and, when the player is
  // gone for good, its objects go with it. The caller decides whether the room itself goes.
  void Depart(Room& room, net::ActorNumber actor, Departure departure, TimePoint now) {
    Seat* seat = room.FindSeat(actor);
    if (!seat) return;
    const bool forGood = departure == Departure::ForGood;
    const bool createdObjects = seat->createdObjects > 0;
    if (forGood) {
      room.RemoveSeat(actor, now);
    } else {
      room.Deactivate(*seat, now);
    }
    Broadcast(room.ActiveConnections(), net::PlayerLeft{actor, !forGood});
    if (forGood && createdObjects) {
      room.Log().RemoveCreatedBy(actor);
      const net::ObjectsDestroyed destroyed{room.NextSequence(), actor};
      Stream(room.ActiveConnections(), destroyed);
      // Kept, so that a player who was away when they went removes them on its return too.
      room.Log().Append({destroyed, actor, RetainedLog::Audience::Everyone, 0, destroyed.sequence, false});
    }
    if (room.ElectMaster()) Broadcast(room.ActiveConnections(), net::MasterChanged{room.Master()});
    SyncJoinable(room);
  }

  // The connection's way out of its room, by leaving or dropping.
  void LeaveRoomOf(Connection& connection, bool wantsSeatKept, TimePoint now) {
    Room& room = *connection.room;
    const bool keepSeat = wantsSeatKept && room.Options().playerTtlMs != 0;
    Depart(room, connection.actor, keepSeat ? Departure::KeepSeat : Departure::ForGood, now);
    connection.room = nullptr;
    connection.actor = 0;
    RemoveIfAbandoned(room, now);
  }

  void ExpireSeats(Room& room, TimePoint now) {
    const int32_t ttl = room.Options().playerTtlMs;
    if (ttl < 0) return;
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
    if (hello.protocolVersion != net::kProtocolVersion) {
      Fail(id, net::Operation::Hello, net::ErrorCode::ProtocolVersionMismatch,
           "the server speaks protocol version " + std::to_string(net::kProtocolVersion) + ", not " +
               std::to_string(hello.protocolVersion));
      output.Close(id, "protocol version mismatch");
      connections.erase(id);
      return;
    }
    if (hello.userKey.size() < kMinUserKeyLength || hello.userKey.size() > kMaxUserKeyLength) {
      Fail(id, net::Operation::Hello, net::ErrorCode::InvalidArgument,
           "the user key must be " + std::to_string(kMinUserKeyLength) + " to " +
               std::to_string(kMaxUserKeyLength) + " bytes");
      output.Close(id, "invalid user key");
      connections.erase(id);
      return;
    }
    if (hello.nickname.size() > Limits().maxNicknameLength) {
      Fail(id, net::Operation::Hello, net::ErrorCode::TextTooLong,
           "nickname longer than " + std::to_string(Limits().maxNicknameLength) + " bytes");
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
    if (auto problem = CheckRoomName(create.name)) return Fail(id, op, problem->code, problem->reason);
    if (auto problem = CheckProperties({}, create.options.properties))
      return Fail(id, op, problem->code, problem->reason);
    if (auto problem = CheckEmptyTtl(create.options.emptyTtlMs))
      return Fail(id, op, problem->code, problem->reason);

    // The directory counts the rooms of every shard, so the limit holds for the whole server.
    std::string name = create.name;
    if (name.empty()) {
      for (int attempt = 0; attempt < kRoomCodeAttempts && name.empty(); ++attempt) {
        std::string code = RoomCode();
        const ReserveResult reserved = directory.Reserve(code, settings.shard, Limits().maxRooms);
        if (reserved == ReserveResult::Full)
          return Fail(id, op, net::ErrorCode::TooManyRooms, "the server is full");
        if (reserved == ReserveResult::Reserved) name = std::move(code);
      }
      if (name.empty()) return Fail(id, op, net::ErrorCode::TooManyRooms, "no free room code");
    } else {
      switch (directory.Reserve(name, settings.shard, Limits().maxRooms)) {
        case ReserveResult::Reserved:
          break;
        case ReserveResult::Full:
          return Fail(id, op, net::ErrorCode::TooManyRooms, "the server is full");
        case ReserveResult::NameTaken:
          return Fail(id, op, net::ErrorCode::RoomNameTaken, "A room named " + name + " exists");
      }
    }

    net::RoomOptions options = create.options;
    const size_t serverMax = std::min<size_t>(Limits().maxPlayersPerRoom, UINT8_MAX);
    if (options.maxPlayers == 0 || options.maxPlayers > serverMax)
      options.maxPlayers = static_cast<uint8_t>(serverMax);
    options.playerTtlMs = Ttl(options.playerTtlMs, Limits().defaultPlayerTtlMs);
    options.emptyTtlMs = Ttl(options.emptyTtlMs, Limits().defaultEmptyTtlMs);

    auto owned = std::make_unique<Room>(name, std::move(options), Limits().maxRetainedPerRoom,
                                        Limits().maxTableHistoryBytesPerRoom, now);
    Room& room = *owned;
    rooms.emplace(std::move(name), std::move(owned));
    const Seat& seat = room.AddPlayer(connection.state.userKey, connection.state.nickname, id);
    Enter(id, connection, room, seat.actor, false);
    return ReceiveResult::Handled();
  }

  // The checks every join by name or at random shares, then the new seat.
  ReceiveResult JoinExisting(ConnectionId id, Connection& connection, Room& room, net::Operation op) {
    if (const Seat* seat = room.FindSeatByKey(connection.state.userKey)) {
      if (seat->active) return Fail(id, op, net::ErrorCode::AlreadyInRoom, "already in room " + room.Name());
      return Fail(id, op, net::ErrorCode::SeatIsInactive, "rejoin to take back your seat");
    }
    if (!room.Options().open)
      return Fail(id, op, net::ErrorCode::RoomClosed, "Room " + room.Name() + " is closed");
    if (!room.HasFreePlace())
      return Fail(id, op, net::ErrorCode::RoomFull, "Room " + room.Name() + " is full");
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
    if (shard && *shard != settings.shard) return ReceiveResult::RoutedTo(*shard);
    return std::nullopt;
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::JoinRoom& join, TimePoint) {
    constexpr auto op = net::Operation::Join;
    if (connection.room)
      return Fail(id, op, net::ErrorCode::AlreadyInRoom, "already in room " + connection.room->Name());
    if (auto problem = CheckRoomName(join.name)) return Fail(id, op, problem->code, problem->reason);
    Room* room = LocalRoom(join.name);
    if (!room) {
      if (auto routed = RouteByName(join.name)) return *routed;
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
      auto shard = directory.PickShardWithJoinableRoom(random());
      if (shard && *shard != settings.shard) return ReceiveResult::RoutedTo(*shard);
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
      return Fail(id, op, net::ErrorCode::RoomNotFound, "No room named " + rejoin.name);
    }
    Seat* seat = room->FindSeatByKey(connection.state.userKey);
    if (!seat)
      return Fail(id, op, net::ErrorCode::NoSeatToRejoin, "No seat to rejoin in room " + rejoin.name);
    if (rejoin.resumeAfter && *rejoin.resumeAfter > room->LastSequence()) {
      return Fail(id, op, net::ErrorCode::InvalidArgument,
                  "item " + std::to_string(*rejoin.resumeAfter) + " is not in the stream of room " + rejoin.name);
    }
    if (!room->CanCatchUp(rejoin.resumeAfter)) return FailIncompleteHistory(id, op, *room);
    if (seat->active) {
      // The old connection is dead but not yet known to be: the key proves this one is the player.
      const ConnectionId old = seat->connection;
      connections.erase(old);
      output.Close(old, "seat taken over by a new connection");
    }
    room->Activate(*seat, id);
    Enter(id, connection, *room, seat->actor, true, rejoin.resumeAfter);
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::LeaveRoom& leave, TimePoint now) {
    if (!connection.room) return Fail(id, net::Operation::Leave, net::ErrorCode::NotInRoom, "not in a room");
    LeaveRoomOf(connection, leave.becomeInactive, now);
    Send(id, net::LeftRoom{});
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::SetRoomOptions& update, TimePoint) {
    if (!connection.room) return Refuse(id, net::ErrorCode::NotInRoom, "not in a room");
    Room& room = *connection.room;
    net::RoomOptions& options = room.MutableOptions();
    if (auto problem = CheckProperties(options.properties, update.properties))
      return Refuse(id, std::move(*problem));
    if (update.emptyTtlMs) {
      if (auto problem = CheckEmptyTtl(*update.emptyTtlMs)) return Refuse(id, std::move(*problem));
    }
    if (update.open) options.open = *update.open;
    if (update.visible) options.visible = *update.visible;
    if (update.playerTtlMs) options.playerTtlMs = Ttl(*update.playerTtlMs, Limits().defaultPlayerTtlMs);
    if (update.emptyTtlMs) options.emptyTtlMs = Ttl(*update.emptyTtlMs, Limits().defaultEmptyTtlMs);
    for (const auto& [key, value] : update.properties) options.properties[key] = value;
    Broadcast(room.ActiveConnections(), net::RoomOptionsChanged{options});
    SyncJoinable(room);
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::SetNickname& set, TimePoint) {
    if (set.nickname.size() > Limits().maxNicknameLength) {
      return Refuse(id, net::ErrorCode::TextTooLong,
                    "nickname longer than " + std::to_string(Limits().maxNicknameLength) + " bytes");
    }
    connection.state.nickname = set.nickname;
    if (Room* room = connection.room) {
      room->FindSeat(connection.actor)->nickname = set.nickname;
      Broadcast(room->ActiveConnections(), net::NicknameChanged{connection.actor, set.nickname});
    }
    return ReceiveResult::Handled();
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
    const bool retained = IsRetained(action.target);
    if (retained && room.Log().Full())
      return Refuse(id, net::ErrorCode::RetainedLogFull, "the room's log is full");

    // The sender has already run All, AllBuffered and its own Master actions.
    std::span<const ConnectionId> to;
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
    ++stats.actionsReceived;
    const bool ranBySender = action.target == net::ActionTarget::All || action.target == net::ActionTarget::AllBuffered;
    const bool kept = retained || action.target == net::ActionTarget::AllViaServerBuffered;
    if (to.empty() && !kept) {
      if (ranBySender) Send(id, net::Sequenced{room.NextSequence()});
      return ReceiveResult::Handled();
    }

    auto& delivered = std::get<net::ActionDelivered>(actionMessage);
    delivered.sequence = room.NextSequence();
    delivered.sender = connection.actor;
    delivered.view = action.view;
    delivered.name.assign(action.name);
    delivered.args.assign(action.args.begin(), action.args.end());
    delivered.replayed = false;
    Stream(to, actionMessage);
    if (ranBySender) Send(id, net::Sequenced{delivered.sequence});
    if (action.target == net::ActionTarget::AllViaServerBuffered) room.History().Append(delivered);
    if (retained) {
      RetainedLog::Entry entry{actionMessage,
                               connection.actor,
                               action.target == net::ActionTarget::OthersBuffered
                                   ? RetainedLog::Audience::OthersThanSender
                                   : RetainedLog::Audience::Everyone,
                               OwnerOfView(action.view),
                               delivered.sequence,
                               ranBySender};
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
    if (room.Log().Full()) return Refuse(id, net::ErrorCode::RetainedLogFull, "the room's log is full");
    net::SceneSwitched switched{room.NextSequence(), connection.actor, load.sceneIndex, false};
    Stream(ActiveBut(room, id), switched);
    Send(id, net::Sequenced{switched.sequence});
    switched.replayed = true;
    room.Log().Append({switched, connection.actor, RetainedLog::Audience::Everyone, 0, switched.sequence, true});
    return ReceiveResult::Handled();
  }

  ReceiveResult On(ConnectionId id, Connection& connection, const net::CreateObject& create, TimePoint) {
    if (!connection.room) return Refuse(id, net::ErrorCode::NotInRoom, "not in a room");
    Room& room = *connection.room;
    if (OwnerOfView(create.view) != connection.actor) {
      return Refuse(id, net::ErrorCode::InvalidArgument,
                    "object identity " + std::to_string(create.view) + " is not one of actor " +
                        std::to_string(connection.actor));
    }
    if (create.path.size() > Limits().maxTextLength) {
      return Refuse(id, net::ErrorCode::TextTooLong,
                    "object path longer than " + std::to_string(Limits().maxTextLength) + " bytes");
    }
    if (room.Log().Full()) return Refuse(id, net::ErrorCode::RetainedLogFull, "the room's log is full");
    net::ObjectCreated created{
        room.NextSequence(), connection.actor, create.view, create.path, create.x, create.y, create.z, false};
    Stream(ActiveBut(room, id), created);
    Send(id, net::Sequenced{created.sequence});
    created.replayed = true;
    const uint64_t sequence = created.sequence;
    room.Log().Append(
        {std::move(created), connection.actor, RetainedLog::Audience::Everyone, connection.actor, sequence, true});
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
    Send(id, net::Pong{ping.clientTimeUs});
    return ReceiveResult::Handled();
  }

  void RefuseOverRate(ConnectionId id, Connection& connection, TimePoint now) {
    static constexpr std::string_view kReason = "over the message rate";
    auto& last = connection.state.lastRateNotice;
    if (!last || now - *last >= kRateNoticeInterval) {
      last = now;
      Send(id, net::Refused{net::ErrorCode::RateLimited, std::string(kReason)});
    }
    CountRefusal(id, net::ErrorCode::RateLimited, kReason);
  }
};

RoomServiceCore::RoomServiceCore(CoreSettings settings, RoomDirectory& directory, CoreOutput& output)
    : impl_(std::make_unique<Impl>(std::move(settings), directory, output)) {}

RoomServiceCore::~RoomServiceCore() = default;

void RoomServiceCore::Open(ConnectionId connection, TimePoint now) {
  const auto& limits = impl_->Limits();
  impl_->connections.try_emplace(
      connection,
      Connection{ConnectionState(RateLimiter(limits.messagesPerSecond, limits.messageBurst, now))});
}

ReceiveResult RoomServiceCore::Receive(ConnectionId connection, const net::ClientMessage& message,
                                       TimePoint now) {
  Impl& impl = *impl_;
  auto it = impl.connections.find(connection);
  if (it == impl.connections.end())
    return impl.Refuse(connection, net::ErrorCode::NotConnected, "say hello first");
  Connection& state = it->second;
  if (!state.state.rate.TryTake(now)) {
    impl.RefuseOverRate(connection, state, now);
    return ReceiveResult::Handled();
  }
  if (!state.state.saidHello) {
    if (const auto* hello = std::get_if<net::Hello>(&message)) {
      impl.Greet(connection, state, *hello);
      return ReceiveResult::Handled();
    }
    return impl.Refuse(connection, net::ErrorCode::NotConnected, "say hello first");
  }
  const ReceiveResult result =
      std::visit([&](const auto& m) { return impl.On(connection, state, m, now); }, message);
  // The shard that handles the message counts it.
  if (result.kind == ReceiveResult::Kind::Routed) state.state.rate.Refund();
  return result;
}

void RoomServiceCore::Drop(ConnectionId connection, TimePoint now) {
  auto it = impl_->connections.find(connection);
  if (it == impl_->connections.end()) return;
  if (it->second.room) impl_->LeaveRoomOf(it->second, true, now);
  impl_->connections.erase(it);
}

void RoomServiceCore::Tick(TimePoint now) {
  Impl& impl = *impl_;
  std::vector<std::string> abandoned;
  for (auto& [name, room] : impl.rooms) {
    impl.ExpireSeats(*room, now);
    if (Impl::Abandoned(*room, now)) abandoned.push_back(name);
  }
  for (const auto& name : abandoned) impl.RemoveRoom(name);
}

ConnectionStatePtr RoomServiceCore::Detach(ConnectionId connection) {
  auto it = impl_->connections.find(connection);
  if (it == impl_->connections.end() || it->second.room) return nullptr;
  ConnectionStatePtr state(new ConnectionState(std::move(it->second.state)));
  impl_->connections.erase(it);
  return state;
}

void RoomServiceCore::Attach(ConnectionId connection, ConnectionStatePtr state) {
  if (!state) return;
  impl_->connections.insert_or_assign(connection, Connection{std::move(*state)});
}

void RoomServiceCore::RefuseFrame(ConnectionId connection, net::ErrorCode code, std::string_view reason) {
  impl_->Refuse(connection, code, std::string(reason));
}

CoreStats RoomServiceCore::Stats() const {
  CoreStats stats = impl_->stats;
  stats.rooms = impl_->rooms.size();
  for (const auto& [name, room] : impl_->rooms) {
    stats.tableHistoryBytes += room->History().Bytes();
    stats.tableHistoryItems += room->History().Entries().size();
    if (room->History().EverTrimmed()) ++stats.roomsWithTrimmedHistory;
  }
  stats.connections = impl_->connections.size();
  return stats;
}

}  // namespace wabah::server
