#include "server/front/web_socket_session.h"

#include <spdlog/spdlog.h>

#include <algorithm>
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

WebSocketSession::WebSocketSession(FrontContext& front, LoopSocket socket, ConnectionId id, ShardIndex home)
    : front_(front), ws_(std::move(socket)), id_(id), home_(home), shard_(home) {
  beast::error_code error;
  remote_ = ws_.next_layer().remote_endpoint(error);
}

WebSocketSession::~WebSocketSession() = default;

std::string WebSocketSession::RemoteAddress() const {
  return remote_.address().to_string() + ":" + std::to_string(remote_.port());
}

void WebSocketSession::Start(Request request) {
  const auto& settings = front_.Settings();
  // The stream times the handshakes only; the home loop keeps the heartbeat of the open
  // connection (see CheckHeartbeat), sparing a timer reset on every read.
  websocket::stream_base::timeout timeout;
  timeout.handshake_timeout = std::chrono::seconds(10);
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  ws_.set_option(timeout);
  // A ping or pong from the peer proves it alive as well as data does.
  ws_.control_callback([this](websocket::frame_type, beast::string_view) { Heard(); });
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
  Heard();
  front_.Loop(home_).Watch(*this);
  readBatch_.push_back(Inbound::Of(Inbound::Kind::Open));
  Submit();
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
  if (error) return Gone();
  Heard();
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
  if (discarding_) {
    auto refusal = Inbound::Of(Inbound::Kind::BadFrame);
    refusal.code = net::ErrorCode::FrameTooLarge;
    refusal.reason = "frame of " + std::to_string(discardedBytes_) + " bytes is over the limit of " +
                     std::to_string(front_.Settings().limits.maxFrameBytes);
    readBatch_.push_back(std::move(refusal));
    discarding_ = false;
    discardedBytes_ = 0;
  } else if (ws_.got_text()) {
    auto refusal = Inbound::Of(Inbound::Kind::BadFrame);
    refusal.code = net::ErrorCode::MalformedMessage;
    refusal.reason = "text frame; the room service takes binary frames";
    readBatch_.push_back(std::move(refusal));
  } else {
    const auto data = buffer_.cdata();
    decoded_.clear();
    const auto failure = net::DecodeClientFrame(
        std::string_view(static_cast<const char*>(data.data()), data.size()), decoded_);
    for (auto& message : decoded_) {
      auto& item = readBatch_.emplace_back();
      item.message = std::move(message);
    }
    if (failure) {
      auto refusal = Inbound::Of(Inbound::Kind::BadFrame);
      refusal.code = failure->code;
      refusal.reason = std::move(failure->reason);
      readBatch_.push_back(std::move(refusal));
    }
  }
  buffer_.clear();
  if (buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
  Submit();
}

void WebSocketSession::Heard() {
  lastHeard_ = std::chrono::steady_clock::now();
  pingedSinceHeard_ = false;
}

void WebSocketSession::CheckHeartbeat(std::chrono::steady_clock::time_point now,
                                      std::chrono::milliseconds idleTimeout) {
  if (gone_ || silenced_) return;
  const auto silence = now - lastHeard_;
  if (silence >= idleTimeout) {
    silenced_ = true;
    spdlog::info("connection {} from {}: no heartbeat answer, dropped", id_, RemoteAddress());
    return Abort();  // the pending read ends, and the connection is gone
  }
  // One ping at a time: the stream holds a single waiting ping.
  if (silence < idleTimeout / 2 || pingedSinceHeard_ || pingInFlight_) return;
  pingedSinceHeard_ = pingInFlight_ = true;
  ws_.async_ping({}, [self = shared_from_this()](beast::error_code) { self->pingInFlight_ = false; });
}

void WebSocketSession::Gone() {
  if (gone_) return;
  gone_ = true;
  front_.Loop(home_).Unwatch(*this);
  {
    std::lock_guard lock(outboundMutex_);
    outputClosed_ = true;
  }
  front_.Metrics().ConnectionClosed();
  readBatch_.push_back(Inbound::Of(Inbound::Kind::Gone));
  Submit();
  beast::error_code ignored;
  ws_.next_layer().close(ignored);
}

void WebSocketSession::Submit() {
  if (readBatch_.empty()) return;
  ShardIndex target = 0;
  {
    std::lock_guard lock(inboundMutex_);
    // Swapping rather than copying hands the vectors' storage around instead of allocating.
    if (inbound_.empty()) {
      inbound_.swap(readBatch_);
    } else {
      inbound_.insert(inbound_.end(), std::make_move_iterator(readBatch_.begin()),
                      std::make_move_iterator(readBatch_.end()));
    }
    readBatch_.clear();
    if (draining_) return;
    draining_ = true;
    target = shard_;
  }
  // The home thread runs its own shard: the core takes the input at once, without a hand-off.
  if (target == home_) return Drain(front_.Shard(target));
  front_.Loop(target).ScheduleDrain(shared_from_this());
}

void WebSocketSession::DrainOn(ShardIndex shard) { Drain(front_.Shard(shard)); }

// Runs on `shard`'s thread. Only one drain per session is posted or running at a time, so the
// connection's messages reach the cores in the order they were read, even across a move to
// another shard.
void WebSocketSession::Drain(CoreShard& shard) {
  {
    std::lock_guard lock(inboundMutex_);
    drainBatch_.swap(inbound_);
  }
  auto& core = shard.Core();
  const auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < drainBatch_.size(); ++i) {
    Inbound& item = drainBatch_[i];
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
        drainBatch_.clear();
        {
          std::lock_guard lock(inboundMutex_);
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
          std::lock_guard lock(inboundMutex_);
          inbound_.insert(inbound_.begin(),
                          std::make_move_iterator(drainBatch_.begin() + static_cast<std::ptrdiff_t>(i)),
                          std::make_move_iterator(drainBatch_.end()));
          shard_ = next.Index();
        }
        drainBatch_.clear();
        asio::post(next.Executor(), [self = shared_from_this(), &next, state = std::move(state)]() mutable {
          next.Attach(self);
          next.Core().Attach(self->id_, std::move(state));
          self->Drain(next);
        });
        return;
      }
    }
  }
  drainBatch_.clear();
  {
    std::lock_guard lock(inboundMutex_);
    if (inbound_.empty()) {
      draining_ = false;
      return;
    }
  }
  // More input arrived meanwhile: let other work on this thread run first.
  front_.Loop(shard.Index()).ScheduleDrain(shared_from_this());
}

void WebSocketSession::Enqueue(std::string_view encodedMessages, CoreShard& shard) {
  bool startWrite = false;
  bool overflow = false;
  size_t queued = 0;
  {
    std::lock_guard lock(outboundMutex_);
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
  // The first message books a write with the home loop's next flush; every message the cores
  // deliver until then joins the same frame.
  if (startWrite) front_.Loop(home_).ScheduleWrite(shared_from_this());
}

void WebSocketSession::WritePending() {
  bool closeNow = false;
  {
    std::lock_guard lock(outboundMutex_);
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
  ws_.async_write(asio::buffer(outgoing_),
                  [self = shared_from_this()](beast::error_code error, size_t) { self->OnWritten(error); });
}

void WebSocketSession::OnWritten(beast::error_code error) {
  {
    std::lock_guard lock(outboundMutex_);
    outgoing_.clear();
    ReleaseIfLarge(outgoing_);
    if (error) {
      writing_ = false;
      outputClosed_ = true;
      return;  // the read side sees the broken connection and reports it gone
    }
  }
  // What the cores delivered during the write goes out with the next flush; with nothing
  // pending, that flush ends the write (or starts the close).
  front_.Loop(home_).ScheduleWrite(shared_from_this());
}

void WebSocketSession::CloseAfterFlush() {
  bool closeNow = false;
  {
    std::lock_guard lock(outboundMutex_);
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
