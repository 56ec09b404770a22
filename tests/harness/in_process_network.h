#pragma once

// The room service core and its connections in one process, with delivery driven by hand.
// Frames wait in per-connection queues until `Step` moves them; a test can hold back either
// direction of one connection, release it in an order of its choice, or cut the connection.

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/transport.h"
#include "net/wire_messages.h"
#include "server/core/local_room_directory.h"
#include "server/core/room_service_core.h"

namespace wabah::harness {

using server::ConnectionId;
using server::TimePoint;

class InProcessNetwork;

// One client end. Owned by whoever owns the transport (the peer's room client); the network
// keeps its state alive beyond that, so a peer that goes away simply drops.
class InProcessTransport final : public net::Transport {
 public:
  struct Link;
  InProcessTransport(InProcessNetwork& network, std::shared_ptr<Link> link);
  ~InProcessTransport() override;

  void Connect(const std::string& url) override;
  void Send(std::string frame) override;
  void Close() override;
  void Poll(net::TransportEvents& events) override;

 private:
  InProcessNetwork& network_;
  std::shared_ptr<Link> link_;
};

// What the core refused, for tests that look at the operator's side.
struct RefusalRecord {
  ConnectionId connection = 0;
  net::ErrorCode code = net::ErrorCode::None;
  std::string reason;
};

class InProcessNetwork : private server::CoreOutput {
 public:
  explicit InProcessNetwork(server::CoreSettings settings = {});
  ~InProcessNetwork() override;
  InProcessNetwork(const InProcessNetwork&) = delete;
  InProcessNetwork& operator=(const InProcessNetwork&) = delete;

  // A transport for one peer; `label` names it in failure messages.
  std::unique_ptr<InProcessTransport> MakeTransport(std::string label);

  // Moves everything that is not held: opens pending connections, hands each connection's
  // frames to the core (connections in the order they were made), and closes what was asked
  // to close. True when anything moved.
  bool Step();
  // Whether any frame or event is waiting anywhere (held traffic included).
  bool Idle() const;
  // Whether a Step or a client's poll would move anything (held traffic does not count).
  bool CanMove() const;

  TimePoint Now() const { return now_; }
  // Moves the clock and lets the core expire seats and rooms.
  void Advance(std::chrono::milliseconds by);

  // Traffic control, by transport label.
  void HoldOutbound(std::string_view label, bool hold);
  void HoldInbound(std::string_view label, bool hold);
  // Hands this connection's waiting outbound frames to the core now, held or not.
  void FlushOutbound(std::string_view label);
  // Lets this connection's client take its waiting inbound frames at its next poll, held or not.
  void FlushInbound(std::string_view label);
  size_t PendingOutbound(std::string_view label) const;
  size_t PendingInbound(std::string_view label) const;
  // The connection is lost: frames in flight either way are gone, the core sees a drop and the
  // client hears that the connection closed. A connection still opening fails to open.
  void Cut(std::string_view label);
  // Puts a message (or raw bytes) into this connection's inbound queue as if the service had
  // sent it, for tests of what a peer does with bad input.
  void InjectInbound(std::string_view label, const net::ServerMessage& message);
  void InjectInboundFrame(std::string_view label, std::string frame);
  // Records every decoded message a connection sends (to look at the hello, for example).
  const std::vector<net::ClientMessage>& SentBy(std::string_view label) const;

  server::RoomServiceCore& Core() { return *core_; }
  const std::vector<RefusalRecord>& Refusals() const { return refusals_; }

 private:
  friend class InProcessTransport;
  using Link = InProcessTransport::Link;

  // CoreOutput
  void Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) override;
  void Refusal(ConnectionId connection, net::ErrorCode code, std::string_view reason) override;
  void Close(ConnectionId connection, std::string_view reason) override;

  Link& Find(std::string_view label) const;
  Link* FindByConnection(ConnectionId connection) const;
  void Open(Link& link);
  void MoveOutbound(Link& link);
  void Finish(Link& link);

  server::CoreSettings settings_;
  server::LocalRoomDirectory directory_;
  std::unique_ptr<server::RoomServiceCore> core_;
  std::vector<std::shared_ptr<Link>> links_;
  std::vector<RefusalRecord> refusals_;
  ConnectionId nextConnection_ = 1;
  TimePoint now_ = TimePoint{} + std::chrono::hours(1);
};

}  // namespace wabah::harness
