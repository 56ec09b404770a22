/*
 * Connects client transports to one room service core in memory, passing encoded frames through
 * queues that the caller moves by hand. A frame goes from Send into the link's outbound queue,
 * through Step or FlushOutbound into the decoder and the core. The core's answers come back
 * through Deliver into inbound, then into ready, where Poll hands them to the client as events.
 * The transport and the network share each link, and its state decides which calls have an effect.
 * Transports hold a plain reference to the network, so the network must outlive them.
 */
#include "harness/in_process_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "net/wire_codec.h"

namespace wabah::harness {

// The usual path is Idle, Connecting on Connect, Open at the next Step, Closing on Close, then
// Closed. A link that is still Connecting goes straight to Closed, and Connect may start over from
// any state.
struct InProcessTransport::Link {
  enum class State { Idle, Connecting, Open, Closing, Closed };
  struct Event {
    enum class Kind { Open, Frame, Closed };
    Kind kind;
    std::string data;
  };

  std::string label;
  State state = State::Idle;
  // Stays 0 until a Step opens the link. Ids count from 1, and each reconnect gets a fresh one.
  ConnectionId connection = 0;
  std::deque<std::string> outbound;  // client to core, not yet moved
  std::deque<Event> inbound;         // core to client, not yet moved
  std::deque<Event> ready;           // moved: the client takes these at its next poll
  bool holdOutbound = false;
  bool holdInbound = false;
  // Not emptied by Connect, so it spans reconnects.
  std::vector<net::ClientMessage> sent;
};

// ---- transport --------------------------------------------------------------------------------

InProcessTransport::InProcessTransport(InProcessNetwork& network, std::shared_ptr<Link> link)
    : network_(network), link_(std::move(link)) {}

InProcessTransport::~InProcessTransport() {
  // The peer is gone without a word: for the service that is a drop.
  if (link_->state == Link::State::Open || link_->state == Link::State::Closing) {
    network_.core_->Drop(link_->connection, network_.now_);
  }
  // Also keeps a later Step from opening a link whose client went away while Connecting, since the
  // network still lists it.
  link_->state = Link::State::Closed;
  link_->outbound.clear();
  link_->inbound.clear();
  link_->ready.clear();
}

void InProcessTransport::Connect(const std::string&) {
  if (link_->state == Link::State::Open || link_->state == Link::State::Closing) {
    network_.core_->Drop(link_->connection, network_.now_);
  }
  // Clearing comes after the drop, so nothing meant for the old connection reaches the new one.
  // The client gets no Closed event for the old one.
  link_->outbound.clear();
  link_->inbound.clear();
  link_->ready.clear();
  link_->connection = 0;
  link_->state = Link::State::Connecting;
}

void InProcessTransport::Send(std::string frame) {
  // Outside Open the frame is silently discarded, even while Connecting, so a client has to wait
  // for its Open event.
  if (link_->state == Link::State::Open) link_->outbound.push_back(std::move(frame));
}

void InProcessTransport::Close() {
  switch (link_->state) {
    case Link::State::Open:
      // Frames sent before the close still go out, as on a socket closed gracefully.
      link_->state = Link::State::Closing;
      break;
    case Link::State::Connecting:
      link_->state = Link::State::Closed;
      // The core never knew this connection, so there is no drop. The event goes directly to
      // ready, where a hold on inbound cannot delay it.
      link_->ready.push_back({Link::Event::Kind::Closed, "closed before it opened"});
      break;
    default:
      break;
  }
}

void InProcessTransport::Poll(net::TransportEvents& events) {
  // Events may make the client send or close; take one at a time from the front.
  while (!link_->ready.empty()) {
    // The event is moved out before the callback runs, because a callback that calls Connect
    // empties this queue.
    Link::Event event = std::move(link_->ready.front());
    link_->ready.pop_front();
    switch (event.kind) {
      case Link::Event::Kind::Open: events.OnTransportOpen(); break;
      case Link::Event::Kind::Frame: events.OnTransportFrame(event.data); break;
      case Link::Event::Kind::Closed: events.OnTransportClosed(event.data); break;
    }
  }
}

// ---- network ----------------------------------------------------------------------------------

InProcessNetwork::InProcessNetwork(server::CoreSettings settings)
    : settings_(std::move(settings)),
      core_(std::make_unique<server::RoomServiceCore>(settings_, directory_, static_cast<server::CoreOutput&>(*this))) {}

InProcessNetwork::~InProcessNetwork() = default;

std::unique_ptr<InProcessTransport> InProcessNetwork::MakeTransport(std::string label) {
  auto link = std::make_shared<Link>();
  link->label = std::move(label);
  links_.push_back(link);
  return std::make_unique<InProcessTransport>(*this, std::move(link));
}

InProcessNetwork::Link& InProcessNetwork::Find(std::string_view label) const {
  // The first match wins, so labels have to be unique for the test controls to reach the intended
  // link.
  for (auto& link : links_) {
    if (link->label == label) return *link;
  }
  throw std::invalid_argument("no connection labelled " + std::string(label));
}

InProcessNetwork::Link* InProcessNetwork::FindByConnection(ConnectionId connection) const {
  for (auto& link : links_) {
    // A closed link keeps its old id, hence the state check. Closing still counts, so answers to a
    // client's last frames are queued.
    if (link->connection == connection &&
        (link->state == Link::State::Open || link->state == Link::State::Closing)) {
      return link.get();
    }
  }
  return nullptr;
}

void InProcessNetwork::Open(Link& link) {
  link.connection = nextConnection_++;
  link.state = Link::State::Open;
  core_->Open(link.connection, now_);
  // The event queues like a frame, so a client whose inbound is held does not learn that it is
  // open until release.
  link.inbound.push_back({Link::Event::Kind::Open, {}});
}

void InProcessNetwork::MoveOutbound(Link& link) {
  // The state is checked again for each frame because the core may close the connection while
  // handling one. Holds are not looked at here; Step checks them, and FlushOutbound passes them by
  // on purpose.
  while (!link.outbound.empty() && (link.state == Link::State::Open || link.state == Link::State::Closing)) {
    std::string frame = std::move(link.outbound.front());
    link.outbound.pop_front();
    if (frame.size() > settings_.limits.maxFrameBytes) {
      core_->RefuseFrame(link.connection, net::ErrorCode::FrameTooLarge, "frame too large");
      continue;
    }
    std::vector<net::ClientMessage> messages;
    auto error = net::DecodeClientFrame(frame, messages);
    for (auto& message : messages) {
      link.sent.push_back(message);
      auto result = core_->Receive(link.connection, message, now_);
      if (result.kind != server::ReceiveResult::Kind::Handled) {
        ADD_FAILURE() << "the in-process network runs one shard, yet a message of " << link.label << " was routed";
      }
    }
    // The refusal comes after the messages that were decoded from the same frame have been
    // handled.
    if (error) core_->RefuseFrame(link.connection, error->code, error->reason);
  }
}

void InProcessNetwork::Finish(Link& link) {
  core_->Drop(link.connection, now_);
  link.state = Link::State::Closed;
  // Inbound is not cleared, so the client reads the answers already queued before it hears of the
  // close.
  link.inbound.push_back({Link::Event::Kind::Closed, "closed by the client"});
}

bool InProcessNetwork::Step() {
  bool moved = false;
  // A link added while stepping (a transport made from a callback) waits for the next step.
  const size_t count = links_.size();
  // Walks by index because a link added meanwhile may reallocate the vector.
  for (size_t i = 0; i < count; ++i) {
    Link& link = *links_[i];
    if (link.state == Link::State::Connecting) {
      Open(link);
      moved = true;
    }
    if (!link.holdOutbound && !link.outbound.empty()) {
      MoveOutbound(link);
      moved = true;
    }
    // Held frames keep the link in Closing, so the close cannot overtake them.
    if (link.state == Link::State::Closing && link.outbound.empty()) {
      Finish(link);
      moved = true;
    }
  }
  // A second pass, so that a frame the third link's message caused for the first link still moves
  // in this step.
  for (auto& link : links_) {
    if (link->holdInbound || link->inbound.empty()) continue;
    FlushInbound(link->label);
    moved = true;
  }
  return moved;
}

bool InProcessNetwork::Idle() const {
  return std::all_of(links_.begin(), links_.end(), [](const std::shared_ptr<Link>& link) {
    return link->outbound.empty() && link->inbound.empty() && link->ready.empty() &&
           link->state != Link::State::Connecting && link->state != Link::State::Closing;
  });
}

// Not the opposite of Idle: with a single frame in a held inbound queue, both return false.
bool InProcessNetwork::CanMove() const {
  return std::any_of(links_.begin(), links_.end(), [](const std::shared_ptr<Link>& link) {
    return !link->ready.empty() || link->state == Link::State::Connecting ||
           (!link->holdInbound && !link->inbound.empty()) ||
           (!link->holdOutbound && (!link->outbound.empty() || link->state == Link::State::Closing));
  });
}

void InProcessNetwork::Advance(std::chrono::milliseconds by) {
  now_ += by;
  // One tick at the final time, however far the clock jumped.
  core_->Tick(now_);
}

void InProcessNetwork::HoldOutbound(std::string_view label, bool hold) { Find(label).holdOutbound = hold; }
void InProcessNetwork::HoldInbound(std::string_view label, bool hold) { Find(label).holdInbound = hold; }

// A link in Closing is not finished here; that waits for the next Step.
void InProcessNetwork::FlushOutbound(std::string_view label) { MoveOutbound(Find(label)); }

// Order is kept. Once in ready, frames are beyond the reach of HoldInbound.
void InProcessNetwork::FlushInbound(std::string_view label) {
  Link& link = Find(label);
  while (!link.inbound.empty()) {
    link.ready.push_back(std::move(link.inbound.front()));
    link.inbound.pop_front();
  }
}

size_t InProcessNetwork::PendingOutbound(std::string_view label) const { return Find(label).outbound.size(); }

size_t InProcessNetwork::PendingInbound(std::string_view label) const {
  const Link& link = Find(label);
  // Frames already released still count until the client polls them.
  return link.inbound.size() + link.ready.size();
}

void InProcessNetwork::Cut(std::string_view label) {
  Link& link = Find(label);
  if (link.state == Link::State::Connecting) {
    link.state = Link::State::Closed;
    link.ready.push_back({Link::Event::Kind::Closed, "could not connect"});
    return;
  }
  // Cutting an idle or closed link does nothing, so a second cut adds no second Closed event.
  if (link.state != Link::State::Open && link.state != Link::State::Closing) return;
  core_->Drop(link.connection, now_);
  link.state = Link::State::Closed;
  link.outbound.clear();
  link.inbound.clear();
  // Even frames already released but not yet polled are lost. The Closed event then goes straight
  // to ready, past any hold.
  link.ready.clear();
  link.ready.push_back({Link::Event::Kind::Closed, "connection lost"});
}

void InProcessNetwork::InjectInbound(std::string_view label, const net::ServerMessage& message) {
  InjectInboundFrame(label, net::EncodeFrame(message));
}

void InProcessNetwork::InjectInboundFrame(std::string_view label, std::string frame) {
  // Queues behind what is already waiting and obeys a hold, but the link's state is not checked.
  Find(label).inbound.push_back({Link::Event::Kind::Frame, std::move(frame)});
}

const std::vector<net::ClientMessage>& InProcessNetwork::SentBy(std::string_view label) const {
  return Find(label).sent;
}

void InProcessNetwork::Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) {
  const std::string frame = net::EncodeFrame(message);
  for (ConnectionId connection : recipients) {
    // Recipients without a live link are skipped.
    if (Link* link = FindByConnection(connection)) link->inbound.push_back({Link::Event::Kind::Frame, frame});
  }
}

void InProcessNetwork::Refusal(ConnectionId connection, net::ErrorCode code, std::string_view reason) {
  refusals_.push_back({connection, code, std::string(reason)});
}

void InProcessNetwork::Close(ConnectionId connection, std::string_view reason) {
  Link* link = FindByConnection(connection);
  if (!link) return;
  link->state = Link::State::Closed;
  // Unsent client frames are discarded, which also ends a MoveOutbound loop in progress. Inbound
  // stays, so earlier deliveries arrive before the Closed event.
  link->outbound.clear();
  link->inbound.push_back({Link::Event::Kind::Closed, std::string(reason)});
}

}  // namespace wabah::harness
