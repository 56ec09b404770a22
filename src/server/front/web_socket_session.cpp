#include "server/front/web_socket_session.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/defer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <utility>

#include "net/wire_codec.h"
#include "server/front/core_shard.h"

namespace wabah::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// Buffers above this size are given back once idle, so that one burst does not leave a
// connection holding a large allocation.
constexpr size_t kKeptBufferBytes = 8 * 1024;
// One read appends at most this much, so a frame announcing a huge length cannot make the
// session allocate it.
constexpr size_t kReadChunkBytes = 16 * 1024;

void ReleaseIfLarge(std::string& bytes) {
  if (bytes.capacity() > kKeptBufferBytes) std::string().swap(bytes);
}

}  // namespace

WebSocketSession::WebSocketSession(FrontContext& front, asio::ip::tcp::socket socket, ConnectionId id)
    : front_(front), ws_(std::move(socket)), id_(id) {
  beast::error_code error;
  remote_ = ws_.next_layer().remote_endpoint(error);
}

WebSocketSession::~WebSocketSession() = default;

std::string WebSocketSession::RemoteAddress() const {
  return remote_.address().to_string() + ":" + std::to_string(remote_.port());
}

void WebSocketSession::Start(Request request) {
  const auto& settings = front_.Settings();
  websocket::stream_base::timeout timeout;
  timeout.handshake_timeout = std::chrono::seconds(10);
  timeout.idle_timeout = settings.idleTimeout;
  timeout.keep_alive_pings = true;
  ws_.set_option(timeout);
  ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
    response.set(beast::http::field::server, "wabah-server");
    response.set("Cross-Origin-Opener-Policy", "same-origin");
    response.set("Cross-Origin-Embedder-Policy", "require-corp");
  }));
  // Frames over the limit are read in chunks and thrown away, so the connection survives them
  // with a refusal; only a sender that streams far beyond the limit is cut off by the stream.
  const size_t frameLimit = settings.limits.maxFrameBytes;
  ws_.read_message_max(frameLimit > SIZE_MAX / 64 ? 0 : std::max<size_t>(frameLimit * 64, 1 << 20));
  ws_.auto_fragment(false);
  ws_.binary(true);

  auto owned = std::make_unique<Request>(std::move(request));
  auto& ref = *owned;
  ws_.async_accept(ref, [self = shared_from_this(), owned = std::move(owned)](beast::error_code error) {
    self->OnAccept(error);
  });
}

void WebSocketSession::OnAccept(beast::error_code error) {
  if (error) {
    spdlog::debug("connection {} from {}: handshake failed: {}", id_, RemoteAddress(), error.message());
    return;
  }
  front_.Metrics().ConnectionOpened();
  {
    std::lock_guard lock(mutex_);
    shard_ = front_.NextShard();
  }
  Submit(Inbound::Of(Inbound::Kind::Open));
  ReadNext();
}

void WebSocketSession::ReadNext() {
  const size_t limit = front_.Settings().limits.maxFrameBytes;
  size_t room = kReadChunkBytes;
  if (!discarding_)
    room = std::clamp<size_t>(limit + 1 - std::min(limit, buffer_.size()), 1, kReadChunkBytes);
  ws_.async_read_some(buffer_, room,
                      [self = shared_from_this()](beast::error_code error, size_t) { self->OnRead(error); });
}

void WebSocketSession::OnRead(beast::error_code error) {
  if (error) return Gone(error);
  const size_t limit = front_.Settings().limits.maxFrameBytes;
  if (!discarding_ && buffer_.size() > limit) discarding_ = true;
  if (discarding_) {
    discardedBytes_ += buffer_.size();
    buffer_.clear();
  }
  if (ws_.is_message_done()) TakeFrame();
  ReadNext();
}

void WebSocketSession::TakeFrame() {
  std::vector<Inbound> items;
  if (discarding_) {
    auto refusal = Inbound::Of(Inbound::Kind::BadFrame);
    refusal.code = net::ErrorCode::FrameTooLarge;
    refusal.reason = "frame of " + std::to_string(discardedBytes_) + " bytes is over the limit of " +
                     std::to_string(front_.Settings().limits.maxFrameBytes);
    items.push_back(std::move(refusal));
    discarding_ = false;
    discardedBytes_ = 0;
  } else if (ws_.got_text()) {
    auto refusal = Inbound::Of(Inbound::Kind::BadFrame);
    refusal.code = net::ErrorCode::MalformedMessage;
    refusal.reason = "text frame; the room service takes binary frames";
    items.push_back(std::move(refusal));
  } else {
    const auto data = buffer_.cdata();
    std::vector<net::ClientMessage> messages;
    const auto failure = net::DecodeClientFrame(
        std::string_view(static_cast<const char*>(data.data()), data.size()), messages);
    items.reserve(messages.size() + (failure ? 1 : 0));
    for (auto& message : messages) {
      auto item = Inbound::Of(Inbound::Kind::Message);
      item.message = std::move(message);
      items.push_back(std::move(item));
    }
    if (failure) {
      auto refusal = Inbound::Of(Inbound::Kind::BadFrame);
      refusal.code = failure->code;
      refusal.reason = std::move(failure->reason);
      items.push_back(std::move(refusal));
    }
  }
  buffer_.clear();
  if (buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
  Submit(std::move(items));
}

void WebSocketSession::Gone(beast::error_code error) {
  if (gone_) return;
  gone_ = true;
  if (error == beast::error::timeout) {
    spdlog::info("connection {} from {}: no heartbeat answer, dropped", id_, RemoteAddress());
  }
  {
    std::lock_guard lock(mutex_);
    outputClosed_ = true;
  }
  front_.Metrics().ConnectionClosed();
  Submit(Inbound::Of(Inbound::Kind::Gone));
  beast::error_code ignored;
  ws_.next_layer().close(ignored);
}

void WebSocketSession::Submit(Inbound item) {
  std::vector<Inbound> items;
  items.push_back(std::move(item));
  Submit(std::move(items));
}

void WebSocketSession::Submit(std::vector<Inbound> items) {
  if (items.empty()) return;
  ShardIndex target = 0;
  {
    std::lock_guard lock(mutex_);
    if (inbound_.empty()) {
      inbound_ = std::move(items);
    } else {
      inbound_.insert(inbound_.end(), std::make_move_iterator(items.begin()),
                      std::make_move_iterator(items.end()));
    }
    if (draining_) return;
    draining_ = true;
    target = shard_;
  }
  auto& shard = front_.Shard(target);
  // Deferred rather than posted: the thread that read the frame runs the core next, instead of
  // waking another thread for it.
  asio::defer(shard.GetStrand(), [self = shared_from_this(), &shard] { self->DrainOn(shard); });
}

// Runs on `shard`'s strand. Only one drain per session is posted or running at a time, so the
// connection's messages reach the cores in the order they were read, even across a move to
// another shard.
void WebSocketSession::DrainOn(CoreShard& shard) {
  std::vector<Inbound> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(inbound_);
  }
  auto& core = shard.Core();
  const auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < batch.size(); ++i) {
    Inbound& item = batch[i];
    switch (item.kind) {
      case Inbound::Kind::Open:
        shard.Attach(shared_from_this());
        core.Open(id_, now);
        break;
      case Inbound::Kind::BadFrame:
        core.RefuseFrame(id_, item.code, item.reason);
        break;
      case Inbound::Kind::Gone:
        core.Drop(id_, now);
        shard.Forget(id_);
        {
          std::lock_guard lock(mutex_);
          inbound_.clear();
          draining_ = false;
        }
        return;
      case Inbound::Kind::Message: {
        const auto result = core.Receive(id_, item.message, now);
        if (result.kind != ReceiveResult::Kind::Routed || result.shard == shard.Index()) break;
        if (result.shard >= front_.ShardCount() || item.hops >= front_.ShardCount()) {
          spdlog::error("connection {}: message routed to shard {} after {} moves; dropped", id_,
                        result.shard, item.hops);
          break;
        }
        ++item.hops;
        auto state = core.Detach(id_);
        shard.Forget(id_);
        auto& next = front_.Shard(result.shard);
        {
          // The routed message and everything after it go to the new shard, ahead of newer input.
          std::lock_guard lock(mutex_);
          inbound_.insert(inbound_.begin(),
                          std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i)),
                          std::make_move_iterator(batch.end()));
          shard_ = next.Index();
        }
        asio::post(next.GetStrand(), [self = shared_from_this(), &next, state = std::move(state)]() mutable {
          next.Attach(self);
          next.Core().Attach(self->id_, std::move(state));
          self->DrainOn(next);
        });
        return;
      }
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (inbound_.empty()) {
      draining_ = false;
      return;
    }
  }
  // More input arrived meanwhile: let other work on this strand run first.
  asio::post(shard.GetStrand(), [self = shared_from_this(), &shard] { self->DrainOn(shard); });
}

void WebSocketSession::Enqueue(std::string_view encodedMessages, CoreShard& shard) {
  bool startWrite = false;
  bool overflow = false;
  size_t queued = 0;
  {
    std::lock_guard lock(mutex_);
    if (outputClosed_ || closeRequested_) return;
    queued = pending_.size() + outgoing_.size() + encodedMessages.size();
    if (queued > front_.Settings().limits.sendQueueBytes) {
      overflow = true;
      outputClosed_ = true;
      std::string().swap(pending_);
    } else {
      pending_.append(encodedMessages);
      if (!writing_) startWrite = writing_ = true;
    }
  }
  if (overflow) {
    shard.ReportRefusal(*this, net::ErrorCode::SendQueueFull,
                        "send queue of " + std::to_string(queued) + " bytes is over the limit of " +
                            std::to_string(front_.Settings().limits.sendQueueBytes) +
                            "; slow reader dropped");
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->Abort(); });
    return;
  }
  // Deferred: the thread running the core writes the frames once it is done, and every message
  // the core delivers meanwhile joins the same frame.
  if (startWrite) asio::defer(ws_.get_executor(), [self = shared_from_this()] { self->WriteNext(); });
}

void WebSocketSession::WriteNext() {
  bool closeNow = false;
  {
    std::lock_guard lock(mutex_);
    outgoing_.clear();
    ReleaseIfLarge(outgoing_);
    if (pending_.empty() || outputClosed_) {
      writing_ = false;
      ReleaseIfLarge(pending_);
      closeNow = closeRequested_ && !closeStarted_ && !outputClosed_;
      if (closeNow) closeStarted_ = true;
    } else {
      outgoing_.swap(pending_);
    }
  }
  if (outgoing_.empty()) {
    if (closeNow) StartClose();
    return;
  }
  ws_.async_write(asio::buffer(outgoing_), [self = shared_from_this()](beast::error_code error, size_t) {
    if (error) {
      std::lock_guard lock(self->mutex_);
      self->writing_ = false;
      self->outputClosed_ = true;
      return;  // the read side sees the broken connection and reports it gone
    }
    self->WriteNext();
  });
}

void WebSocketSession::CloseAfterFlush() {
  bool closeNow = false;
  {
    std::lock_guard lock(mutex_);
    if (closeRequested_ || outputClosed_) return;
    closeRequested_ = true;
    if (!writing_) closeNow = closeStarted_ = true;
  }
  if (closeNow) asio::post(ws_.get_executor(), [self = shared_from_this()] { self->StartClose(); });
}

void WebSocketSession::StartClose() {
  ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {
    // The pending read ends once the peer answers the close (or the timeout runs out).
  });
}

void WebSocketSession::Abort() {
  beast::error_code ignored;
  ws_.next_layer().cancel(ignored);
  ws_.next_layer().close(ignored);
}

bool WebSocketSession::FirstRefusalOf(net::ErrorCode code) {
  const auto bit = uint64_t{1} << std::min<unsigned>(static_cast<unsigned>(code), 63);
  return (loggedRefusals_.fetch_or(bit, std::memory_order_relaxed) & bit) == 0;
}

}  // namespace wabah::server
