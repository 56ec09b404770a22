#include "server/front/web_socket_session.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstring>
#include <utility>

#include "net/wire_codec.h"
#include "server/front/core_shard.h"

namespace wabah::server {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Output buffers above this size are given back once written, so that one burst does not leave
// a connection holding a large allocation.
constexpr size_t kKeptBufferBytes = 8 * 1024;
// `frame_` starts with this much room, where the frame's header goes once its length is known.
constexpr size_t kHeaderRoom = 10;
// Reads in one turn before the session waits for the socket again, so that one busy peer cannot
// hold the loop.
constexpr int kReadsPerTurn = 4;
// How long a close may wait for the peer's answer, beyond the next sweep.
constexpr auto kCloseWait = std::chrono::seconds(2);

void ReleaseIfLarge(std::string& bytes) {
  if (bytes.capacity() > kKeptBufferBytes) std::string().swap(bytes);
}

size_t SkippedLimit(size_t frameLimit) {
  // Messages a little over the limit are skipped with a refusal, and the connection goes on;
  // one far over it ends the connection.
  return frameLimit > SIZE_MAX / 64 ? SIZE_MAX : std::max<size_t>(frameLimit * 64, 1 << 20);
}

}  // namespace

WebSocketSession::WebSocketSession(FrontContext& front, LoopSocket socket, ConnectionId id, ShardIndex loop,
                                   std::shared_ptr<void> slot, LoopTenancy tenancy, std::unique_ptr<TlsChannel> tls)
    : front_(front),
      socket_(std::move(socket)),
      id_(id),
      loop_(loop),
      tenancy_(std::move(tenancy)),
      slot_(std::move(slot)),
      byteRate_(front.Settings().limits.bytesPerSecond, front.Settings().limits.byteBurst,
                std::chrono::steady_clock::now()),
      frames_(front.Settings().limits.maxFrameBytes, SkippedLimit(front.Settings().limits.maxFrameBytes)),
      tls_(std::move(tls)) {
  boost::system::error_code error;
  remote_ = socket_->remote_endpoint(error);
  socket_->non_blocking(true, error);
}

WebSocketSession::~WebSocketSession() = default;

std::string WebSocketSession::RemoteAddress() const {
  return remote_.address().to_string() + ":" + std::to_string(remote_.port());
}

EventLoop& WebSocketSession::Loop() const { return front_.Loop(loop_); }

CoreShard& WebSocketSession::Shard() const { return front_.Shard(loop_); }

void WebSocketSession::Start(std::string_view alreadyRead) {
  front_.Metrics().ConnectionOpened();
  Heard();
  Loop().Watch(*this);
  Shard().Attach(shared_from_this());
  Shard().Core().Open(id_, std::chrono::steady_clock::now(), remote_.address().to_string());
  TakeBytes(alreadyRead);
  // Records that came with the upgrade request are in the channel already.
  if (tls_ && !TakeTls(Loop().ReadBuffer())) return Finish();
  HandleInput();
  if (readState_ == ReadState::Reading) ArmRead();
}

// ---- reading ------------------------------------------------------------------------------------

void WebSocketSession::ArmRead() {
  socket_->async_wait(tcp::socket::wait_read,
                      [self = shared_from_this()](boost::system::error_code error) { self->OnReadable(error); });
}

void WebSocketSession::OnReadable(boost::system::error_code error) {
  if (readState_ == ReadState::Done) return;
  if (error) {
    EndsBecause(CloseReason::PeerClosed);
    return Finish();
  }
  Loop().CountRead();
  const auto buffer = Loop().ReadBuffer();
  for (int turn = 0; turn < kReadsPerTurn; ++turn) {
    const size_t got = socket_->read_some(asio::buffer(buffer.data(), buffer.size()), error);
    if (error == asio::error::would_block) break;
    if (error) {
      EndsBecause(CloseReason::PeerClosed);
      return Finish();  // closed by the peer, or broken
    }
    Heard();
    if (tls_) {
      tls_->Feed(std::string_view(buffer.data(), got));
      if (!TakeTls(buffer)) return Finish();
    } else {
      TakeBytes(std::string_view(buffer.data(), got));
    }
    HandleInput();
    if (readState_ != ReadState::Reading && readState_ != ReadState::Closing) return;
    // A read that did not fill the buffer took everything there was.
    if (got < buffer.size()) break;
  }
  frames_.Trim();
  ArmRead();
}

void WebSocketSession::TakeBytes(std::string_view bytes) {
  using Kind = WebSocketFrameReader::EventKind;
  frames_.Feed(bytes, [this](const WebSocketFrameReader::Event& event) {
    switch (event.kind) {
      case Kind::Message:
        TakeMessage(event.payload);
        break;
      case Kind::Text: {
        auto& item = input_.emplace_back();
        item.badFrame = true;
        item.code = net::ErrorCode::MalformedMessage;
        item.reason = "text frame; the room service takes binary frames";
        break;
      }
      case Kind::Oversized: {
        auto& item = input_.emplace_back();
        item.badFrame = true;
        item.code = net::ErrorCode::FrameTooLarge;
        item.reason = "frame of " + std::to_string(event.size) + " bytes is over the limit of " +
                      std::to_string(front_.Settings().limits.maxFrameBytes);
        break;
      }
      case Kind::Ping:
        if (readState_ == ReadState::Reading) AppendControl(WebSocketOpcode::Pong, event.payload);
        break;
      case Kind::Pong:
        break;
      case Kind::Close:
        // The peer's close: answered (unless it answers ours), then the connection ends.
        if (readState_ == ReadState::Closing) {
          readState_ = ReadState::Stopped;
          if (writeState_ == WriteState::Idle || writeState_ == WriteState::Shut) FinishLater();
        } else {
          EndsBecause(CloseReason::PeerClosed);
          StopReading(CloseCode::Normal);
        }
        break;
      case Kind::ProtocolError:
        spdlog::info("connection {} from {}: broken WebSocket framing: {}", id_, RemoteAddress(), event.payload);
        EndsBecause(event.closeCode == static_cast<uint16_t>(CloseCode::TooBig) ? CloseReason::FrameOverReadLimit
                                                                               : CloseReason::ProtocolError);
        StopReading(static_cast<CloseCode>(event.closeCode));
        break;
    }
    return true;
  });
}

bool WebSocketSession::TakeTls(std::span<char> buffer) {
  for (;;) {
    size_t got = 0;
    const auto result = tls_->Read(buffer.data(), buffer.size(), got);
    if (result == TlsChannel::ReadResult::Data) {
      TakeBytes(std::string_view(buffer.data(), got));
      continue;
    }
    // What the channel answers on its own (alerts, session tickets) goes out with the output.
    const size_t before = tlsOutput_.size();
    tls_->TakeOutput(tlsOutput_);
    if (tlsOutput_.size() > before) Book();
    if (result == TlsChannel::ReadResult::NeedInput) return true;
    if (result == TlsChannel::ReadResult::Failed)
      spdlog::info("connection {} from {}: TLS failed: {}", id_, RemoteAddress(), tls_->Error());
    EndsBecause(CloseReason::PeerClosed);
    return false;
  }
}

bool WebSocketSession::WithinByteRate(size_t bytes) {
  const auto now = std::chrono::steady_clock::now();
  if (byteRate_.TryTake(now, static_cast<double>(bytes))) return true;
  if (lastByteRateNotice_ && now - *lastByteRateNotice_ < std::chrono::seconds(1)) {
    // Told already this second: counted, not answered.
    front_.Metrics().CountRefusal(net::ErrorCode::RateLimited);
    return false;
  }
  lastByteRateNotice_ = now;
  auto& item = input_.emplace_back();
  item.badFrame = true;
  item.code = net::ErrorCode::RateLimited;
  item.reason =
      "over the byte rate of " + std::to_string(front_.Settings().limits.bytesPerSecond) + " bytes per second";
  return false;
}

void WebSocketSession::TakeMessage(std::string_view payload) {
  if (!WithinByteRate(payload.size())) return;
  decoded_.clear();
  const auto failure = net::DecodeClientFrame(payload, decoded_);
  for (auto& message : decoded_) input_.emplace_back().message = std::move(message);
  if (failure) {
    auto& item = input_.emplace_back();
    item.badFrame = true;
    item.code = failure->code;
    item.reason = std::move(failure->reason);
  }
}

void WebSocketSession::HandleInput() {
  if (input_.empty()) return;
  // Input that arrives while closing is not the core's any more.
  if (readState_ != ReadState::Reading) return input_.clear();
  auto& shard = Shard();
  auto& core = shard.Core();
  const auto now = std::chrono::steady_clock::now();
  for (size_t i = 0; i < input_.size(); ++i) {
    Inbound& item = input_[i];
    if (item.badFrame) {
      core.RefuseFrame(id_, item.code, item.reason);
      continue;
    }
    const auto result = core.Receive(id_, item.message, now);
    if (readState_ != ReadState::Reading) break;  // the core closed the connection
    if (result.kind != ReceiveResult::Kind::Routed || result.shard == loop_) continue;
    if (result.shard >= front_.ShardCount() || item.hops >= front_.ShardCount()) {
      spdlog::error("connection {}: message routed to shard {} after {} moves; dropped", id_, result.shard,
                    item.hops);
      continue;
    }
    ++item.hops;
    // The routed message and everything after it go with the session to the room's shard.
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(i));
    return BeginMove(result.shard);
  }
  input_.clear();
}

void WebSocketSession::Heard() {
  lastHeard_ = std::chrono::steady_clock::now();
  pingedSinceHeard_ = false;
}

// ---- moving to another loop ---------------------------------------------------------------------

void WebSocketSession::BeginMove(ShardIndex target) {
  readState_ = ReadState::Moving;
  moveTarget_ = target;
  movingState_ = Shard().Core().Detach(id_);
  Loop().Unwatch(*this);
  auto self = shared_from_this();
  Shard().Forget(id_);
  // A socket can change loops only with nothing waiting on it: output already booked leaves
  // from here first, and the end of that write posts the move.
  if (writeState_ == WriteState::Idle || writeState_ == WriteState::Shut) PostMove();
}

// The move runs as a handler of its own, so that nothing on this thread touches the session
// once the target loop has it.
void WebSocketSession::PostMove() {
  asio::post(Loop().Executor(), [self = shared_from_this()] { self->Move(); });
}

void WebSocketSession::Move() {
  boost::system::error_code error;
  const int descriptor = socket_->release(error);
  socket_.reset();
  auto& target = front_.Loop(moveTarget_);
  if (error) {
    spdlog::error("connection {}: cannot move its socket: {}", id_, error.message());
    readState_ = ReadState::Done;
    front_.Metrics().ConnectionClosed();
    front_.Metrics().CountClose(CloseReason::Other);
    asio::post(target.Executor(), [self = shared_from_this(), state = std::move(movingState_)]() mutable {
      auto& shard = self->front_.Shard(self->moveTarget_);
      shard.Core().Attach(self->id_, std::move(state));
      shard.Core().Drop(self->id_, std::chrono::steady_clock::now());
    });
    return;
  }
  asio::post(target.Executor(), [self = shared_from_this(), descriptor, state = std::move(movingState_)]() mutable {
    self->Arrive(descriptor, std::move(state));
  });
}

void WebSocketSession::Arrive(int descriptor, ConnectionStatePtr state) {
  loop_ = moveTarget_;
  tenancy_ = Loop().Tenancy();
  boost::system::error_code error;
  socket_.emplace(Loop().Executor());
  socket_->assign(remote_.protocol(), descriptor, error);
  if (!error) socket_->non_blocking(true, error);
  auto& shard = Shard();
  shard.Attach(shared_from_this());
  shard.Core().Attach(id_, std::move(state));
  readState_ = ReadState::Reading;
  Loop().Watch(*this);
  if (error) {
    spdlog::error("connection {}: cannot take its socket to loop {}: {}", id_, loop_, error.message());
    return Finish();
  }
  if (writeState_ == WriteState::Shut) return Finish();  // dropped on the way
  if (writeState_ == WriteState::Idle && (!frame_.empty() || output_.size() > written_)) Book();
  HandleInput();
  if (readState_ == ReadState::Reading) ArmRead();
}

// ---- writing ------------------------------------------------------------------------------------

void WebSocketSession::Enqueue(std::string_view encodedMessages, CoreShard& shard) {
  if (readState_ != ReadState::Reading || writeState_ == WriteState::Shut) return;
  const size_t queued =
      frame_.size() + (output_.size() - written_) + (tlsOutput_.size() - tlsWritten_) + encodedMessages.size();
  if (queued > front_.Settings().limits.sendQueueBytes) {
    writeState_ = WriteState::Shut;
    EndsBecause(CloseReason::SlowReader);
    shard.ReportRefusal(*this, net::ErrorCode::SendQueueFull,
                        "send queue of " + std::to_string(queued) + " bytes is over the limit of " +
                            std::to_string(front_.Settings().limits.sendQueueBytes) + "; slow reader dropped");
    return FinishLater();
  }
  if (frame_.empty()) frame_.assign(kHeaderRoom, '\0');
  frame_.append(encodedMessages);
  Book();
}

void WebSocketSession::Book() {
  if (writeState_ != WriteState::Idle) return;  // a flush or a blocked write will take it along
  writeState_ = WriteState::Queued;
  Loop().ScheduleWrite(shared_from_this());
}

// Puts the header in front of the messages of `frame_` and moves the frame to `output_`; when
// `output_` holds nothing else, the frame becomes it without a copy.
void WebSocketSession::Seal() {
  if (frame_.size() <= kHeaderRoom) return;
  const size_t payload = frame_.size() - kHeaderRoom;
  std::string header;
  AppendFrameHeader(header, WebSocketOpcode::Binary, payload);
  const size_t start = kHeaderRoom - header.size();
  std::memcpy(frame_.data() + start, header.data(), header.size());
  if (written_ == output_.size()) {
    output_.swap(frame_);
    written_ = start;
  } else {
    output_.append(frame_, start, std::string::npos);
  }
  frame_.clear();
  ReleaseIfLarge(frame_);
}

void WebSocketSession::AppendControl(WebSocketOpcode opcode, std::string_view payload) {
  if (writeState_ == WriteState::Shut) return;
  Seal();
  if (written_ == output_.size()) {
    output_.clear();
    written_ = 0;
  }
  AppendFrameHeader(output_, opcode, payload.size());
  output_.append(payload);
  Book();
}

void WebSocketSession::WritePending() {
  if (writeState_ != WriteState::Queued) return;
  writeState_ = WriteState::Idle;
  WriteOut();
}

void WebSocketSession::WriteOut() {
  if (writeState_ == WriteState::Shut || !socket_) return;
  Seal();
  if (tls_ && written_ < output_.size()) {
    // The frames become TLS records; what goes on the wire is their ciphertext.
    if (!tls_->Write(std::string_view(output_).substr(written_))) {
      writeState_ = WriteState::Shut;
      if (readState_ == ReadState::Moving) return PostMove();
      return FinishLater();
    }
    output_.clear();
    written_ = 0;
    tls_->TakeOutput(tlsOutput_);
  }
  std::string& wire = tls_ ? tlsOutput_ : output_;
  size_t& wireWritten = tls_ ? tlsWritten_ : written_;
  boost::system::error_code error;
  while (wireWritten < wire.size()) {
    const size_t sent =
        socket_->write_some(asio::buffer(wire.data() + wireWritten, wire.size() - wireWritten), error);
    if (error == asio::error::would_block) {
      writeState_ = WriteState::Blocked;
      socket_->async_wait(tcp::socket::wait_write,
                          [self = shared_from_this()](boost::system::error_code waitError) {
                            self->OnWritable(waitError);
                          });
      return;
    }
    if (error) {
      // The read side sees the broken connection, unless it stopped reading already.
      writeState_ = WriteState::Shut;
      if (readState_ == ReadState::Stopped) FinishLater();
      if (readState_ == ReadState::Moving) PostMove();
      return;
    }
    wireWritten += sent;
  }
  wire.clear();
  wireWritten = 0;
  ReleaseIfLarge(wire);
  writeState_ = WriteState::Idle;
  if (readState_ == ReadState::Stopped) return Finish();
  if (readState_ == ReadState::Moving) PostMove();
  if (drainWanted_ && frame_.empty()) {
    drainWanted_ = false;
    // Posted, so that the core is never called from inside a write it caused.
    asio::post(Loop().Executor(), [self = shared_from_this()] { self->Drained(); });
  }
}

void WebSocketSession::NotifyWhenDrained() {
  if (writeState_ == WriteState::Shut) return;
  drainWanted_ = true;
  // Nothing is on its way out: the core may go on once the loop turns.
  if (writeState_ == WriteState::Idle && frame_.empty() && written_ == output_.size() &&
      tlsWritten_ == tlsOutput_.size()) {
    drainWanted_ = false;
    asio::post(Loop().Executor(), [self = shared_from_this()] { self->Drained(); });
  }
}

void WebSocketSession::Drained() {
  if (readState_ != ReadState::Reading) return;
  Shard().Core().Drained(id_, std::chrono::steady_clock::now());
}

void WebSocketSession::OnWritable(boost::system::error_code error) {
  if (writeState_ != WriteState::Blocked) return;
  if (error) {
    writeState_ = WriteState::Shut;
    if (readState_ == ReadState::Stopped) Finish();
    if (readState_ == ReadState::Moving) PostMove();
    return;
  }
  writeState_ = WriteState::Idle;
  WriteOut();
}

// ---- closing ------------------------------------------------------------------------------------

void WebSocketSession::CloseAfterFlush(CloseCode code) {
  if (readState_ != ReadState::Reading) return;
  EndsBecause(CloseReason::ClosedByService);
  readState_ = ReadState::Closing;
  closingSince_ = std::chrono::steady_clock::now();
  input_.clear();
  QueueClose(code);
}

void WebSocketSession::StopReading(CloseCode code) {
  if (readState_ == ReadState::Stopped || readState_ == ReadState::Done) return;
  const bool closeSent = readState_ == ReadState::Closing;
  readState_ = ReadState::Stopped;
  closingSince_ = std::chrono::steady_clock::now();
  input_.clear();
  if (!closeSent && writeState_ != WriteState::Shut) return QueueClose(code);
  if (writeState_ == WriteState::Idle || writeState_ == WriteState::Shut) FinishLater();
}

void WebSocketSession::QueueClose(CloseCode code) {
  if (writeState_ == WriteState::Shut) return;
  Seal();
  if (written_ == output_.size()) {
    output_.clear();
    written_ = 0;
  }
  AppendCloseFrame(output_, code);
  Book();
}

void WebSocketSession::CheckHeartbeat(std::chrono::steady_clock::time_point now,
                                      std::chrono::milliseconds idleTimeout) {
  if (readState_ == ReadState::Done) return;
  if (readState_ == ReadState::Closing || readState_ == ReadState::Stopped) {
    if (now - closingSince_ >= kCloseWait) FinishLater();
    return;
  }
  const auto silence = now - lastHeard_;
  if (silence >= idleTimeout) {
    spdlog::info("connection {} from {}: no heartbeat answer, dropped", id_, RemoteAddress());
    EndsBecause(CloseReason::HeartbeatMissed);
    writeState_ = WriteState::Shut;
    return FinishLater();
  }
  if (silence < idleTimeout / 2 || pingedSinceHeard_) return;
  pingedSinceHeard_ = true;
  AppendControl(WebSocketOpcode::Ping, {});
}

void WebSocketSession::FinishLater() {
  asio::post(Loop().Executor(), [self = shared_from_this()] { self->Finish(); });
}

void WebSocketSession::Finish() {
  if (readState_ == ReadState::Done || readState_ == ReadState::Moving) return;
  auto self = shared_from_this();  // the shard lets go of the session below
  readState_ = ReadState::Done;
  writeState_ = WriteState::Shut;
  input_.clear();
  Loop().Unwatch(*this);
  boost::system::error_code ignored;
  if (socket_) socket_->close(ignored);
  front_.Metrics().ConnectionClosed();
  front_.Metrics().CountClose(closeReason_.value_or(CloseReason::Other));
  Shard().Core().Drop(id_, std::chrono::steady_clock::now());
  Shard().Forget(id_);
}

void WebSocketSession::EndsBecause(CloseReason reason) {
  if (!closeReason_) closeReason_ = reason;
}

bool WebSocketSession::FirstRefusalOf(net::ErrorCode code) {
  const auto bit = uint64_t{1} << std::min<unsigned>(static_cast<unsigned>(code), 63);
  const bool first = (loggedRefusals_ & bit) == 0;
  loggedRefusals_ |= bit;
  return first;
}

}  // namespace wabah::server
