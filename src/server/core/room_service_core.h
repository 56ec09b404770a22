#pragma once

// The room service as pure logic: client messages in, server messages out, time passed in.
// It never sees a socket; the network front (and the in-process test transport) feed it.
//
// One core instance handles its rooms one message at a time. A server may run several cores
// (shards) on different threads: a room lives in exactly one shard, a shared `RoomDirectory`
// keeps room names unique across shards and counts every shard's rooms against the server's
// limit, and a message that concerns a room of another shard comes back as `Routed` so the
// front can move the connection there (`Detach` / `Attach`) and hand the message over again.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/wire_messages.h"
#include "server/core/kept_bytes.h"
#include "server/core/room_directory.h"
#include "server/core/service_limits.h"

namespace wabah::server {

using ConnectionId = uint64_t;
using TimePoint = std::chrono::steady_clock::time_point;

// Where the core's output goes.
class CoreOutput {
 public:
  virtual ~CoreOutput() = default;
  // Sends one message to every listed connection. Calls arrive in the order the connections
  // must see them; the front keeps that order per connection.
  virtual void Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) = 0;
  // The service did not take a message from `connection` (the sender has been told with a
  // `Refused` or `OperationFailed` message already). For counting and the operator's log.
  virtual void Refusal(ConnectionId connection, net::ErrorCode code, std::string_view reason) = 0;
  // The service is done with a connection (for example its seat was taken over by a newer
  // connection with the same key, or it spoke the wrong protocol version); the front closes it.
  virtual void Close(ConnectionId connection, std::string_view reason) = 0;
  // Something the operator should hear of once (the tables of a room's peers differ).
  virtual void Notice(std::string_view /*line*/) {}
  // Whether the output tells the core when a connection has taken what was delivered to it
  // (`RoomServiceCore::Drained` after `AwaitDrain`). With it, a joiner's replay goes out in
  // pieces as its socket takes them; without it, the whole replay is delivered at once.
  virtual bool PacesOutput() const { return false; }
  // Asks for one call of `RoomServiceCore::Drained(connection)` once everything delivered to
  // `connection` so far has been written.
  virtual void AwaitDrain(ConnectionId /*connection*/) {}
};

struct CoreStats {
  uint64_t rooms = 0;
  uint64_t connections = 0;
  uint64_t actionsReceived = 0;
  uint64_t deliveries = 0;  // messages of the room stream handed to recipients
  uint64_t refusals = 0;
  uint64_t tableHistoryBytes = 0;  // held by every room's table history
  uint64_t retainedLogBytes = 0;   // held by every room's retained log
  uint64_t replaying = 0;          // connections whose replay is still going out
  uint64_t tableHistoryItems = 0;
  uint64_t roomsWithTrimmedHistory = 0;  // rooms whose history no longer reaches back to the start
  uint64_t tablesDiffer = 0;       // reports of differing tables
};

// What the core did with a message.
struct ReceiveResult {
  enum class Kind { Handled, Routed };
  Kind kind = Kind::Handled;
  ShardIndex shard = 0;  // with Routed: the shard that must handle the message

  static ReceiveResult Handled() { return {}; }
  static ReceiveResult RoutedTo(ShardIndex shard) { return {Kind::Routed, shard}; }
};

// A connection's state, moved between shards. Opaque to the front.
struct ConnectionState;
struct ConnectionStateDeleter {
  void operator()(ConnectionState* state) const;
};
using ConnectionStatePtr = std::unique_ptr<ConnectionState, ConnectionStateDeleter>;

struct CoreSettings {
  ServiceLimits limits;
  std::string region = "local";
  ShardIndex shard = 0;
  uint64_t randomSeed = 0;  // room codes and random joins; the front seeds it from the system
  // The memory budget every shard of the server shares (limits.maxKeptBytes); a core given none
  // keeps a budget of its own.
  std::shared_ptr<KeptBytes> keptBytes;
};

class RoomServiceCore {
 public:
  RoomServiceCore(CoreSettings settings, RoomDirectory& directory, CoreOutput& output);
  ~RoomServiceCore();
  RoomServiceCore(const RoomServiceCore&) = delete;
  RoomServiceCore& operator=(const RoomServiceCore&) = delete;

  // A new connection from `address` (empty: not known); it must say hello before anything
  // else, and in time.
  void Open(ConnectionId connection, TimePoint now, std::string_view address = {});
  ReceiveResult Receive(ConnectionId connection, const net::ClientMessage& message, TimePoint now);
  // The connection is gone without leaving (closed socket or missed heartbeat): a drop.
  void Drop(ConnectionId connection, TimePoint now);
  // Expires inactive seats and empty rooms whose time-to-live has run out, and closes
  // connections that have not said hello in time.
  void Tick(TimePoint now);
  // Everything delivered to `connection` has been written (asked for with `AwaitDrain`): the
  // next piece of its replay goes out.
  void Drained(ConnectionId connection, TimePoint now);

  // Moving a connection (not in a room) between shards.
  ConnectionStatePtr Detach(ConnectionId connection);
  void Attach(ConnectionId connection, ConnectionStatePtr state);

  // A frame the front could not decode or would not take (size): answered and counted like
  // every other refusal.
  void RefuseFrame(ConnectionId connection, net::ErrorCode code, std::string_view reason);

  CoreStats Stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wabah::server
