#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/wire_messages.h"
#include "server/core/rate_limiter.h"
#include "server/core/room_service_core.h"
#include "server/front/front_context.h"
#include "server/front/tls_channel.h"
#include "server/front/web_socket_frames.h"

namespace wabah::server {

class CoreShard;

// One room-service connection after its upgrade. It owns its socket and lives on one loop at a
// time, the loop of the shard that holds its state: everything it does runs on that thread.
// When the core routes it to a room of another shard, the session takes its socket there and
// goes on reading on that loop, so a room's members share the room's thread.
//
// Reading waits for the socket to be readable and then reads what is there in one call, into
// the loop's buffer; the frames found are decoded and handed to the core one message at a
// time. Output from the core gathers into one frame per flush of the loop, written at once,
// with one write waiting at most for a full socket buffer.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  // `slot` is the connection's place under the limits of connections per address and in all,
  // held until the session is gone.
  WebSocketSession(FrontContext& front, LoopSocket socket, ConnectionId id, ShardIndex loop,
                   std::shared_ptr<void> slot, LoopTenancy tenancy, std::unique_ptr<TlsChannel> tls = nullptr);
  ~WebSocketSession();
  WebSocketSession(const WebSocketSession&) = delete;
  WebSocketSession& operator=(const WebSocketSession&) = delete;

  // On the session's loop, once the upgrade answer is written: opens the connection in the
  // shard's core and reads, first `alreadyRead` (bytes that came with the upgrade request).
  void Start(std::string_view alreadyRead);

  ConnectionId Id() const { return id_; }
  std::string RemoteAddress() const;

  // The rest only on the session's loop.

  // Appends encoded messages to the next frame. A session whose output would pass the send
  // queue limit is dropped.
  void Enqueue(std::string_view encodedMessages, CoreShard& shard);
  // Sends what is pending and a close with `code`; the connection ends when the peer answers
  // the close, or soon after.
  void CloseAfterFlush(CloseCode code);
  // From the loop's flush: writes the pending output.
  void WritePending();
  // Once everything enqueued so far has been written, the shard's core hears of it
  // (`RoomServiceCore::Drained`).
  void NotifyWhenDrained();
  // From the loop's sweep: pings a connection silent for half of `idleTimeout`, drops one
  // silent for the whole of it, and ends a close the peer does not answer.
  void CheckHeartbeat(std::chrono::steady_clock::time_point now, std::chrono::milliseconds idleTimeout);
  // True the first time a refusal with `code` is reported for this connection.
  bool FirstRefusalOf(net::ErrorCode code);

 private:
  friend class EventLoop;  // keeps `watchIndex_`

  enum class ReadState : uint8_t {
    Reading,  // waiting for bytes or handling them
    Moving,   // on the way to another loop, where reading goes on
    Closing,  // our close is sent or queued: reading until the peer's close
    Stopped,  // nothing more is read: the socket closes once the output is written
    Done,     // the socket is closed and the core knows the connection is gone
  };
  enum class WriteState : uint8_t {
    Idle,     // nothing to write
    Queued,   // output waits for the loop's flush
    Blocked,  // the socket's buffer is full: waiting until it takes more
    Shut,     // the socket takes no more output (it failed, or the session is done)
  };

  // What the core is still to be given, in the order it was read.
  struct Inbound {
    bool badFrame = false;
    uint8_t hops = 0;  // times the message moved the session to another shard
    net::ErrorCode code = net::ErrorCode::None;
    net::ClientMessage message;
    std::string reason;
  };

  EventLoop& Loop() const;
  CoreShard& Shard() const;

  void ArmRead();
  void OnReadable(boost::system::error_code error);
  // Takes bytes off the wire: frames into `input_`, control frames answered.
  void TakeBytes(std::string_view bytes);
  void TakeMessage(std::string_view payload);
  // Whether a message of `bytes` fits the connection's byte rate; a refusal is told at most once a second.
  bool WithinByteRate(size_t bytes);
  // Gives `input_` to the core, until it is empty or the session moves.
  void HandleInput();
  void Heard();

  void BeginMove(ShardIndex target);
  void PostMove();
  void Move();
  void Arrive(int descriptor, ConnectionStatePtr state);

  void Book();
  void Seal();
  void AppendControl(WebSocketOpcode opcode, std::string_view payload);
  void WriteOut();
  void OnWritable(boost::system::error_code error);
  void StopReading(CloseCode code);
  void QueueClose(CloseCode code);
  // Closes the socket and tells the core the connection is gone. Idempotent.
  void Finish();
  void FinishLater();
  // The first cause of the connection's end is the one counted.
  void EndsBecause(CloseReason reason);
  // All output is written: the core hears of it if it asked to.
  void Drained();

  FrontContext& front_;
  std::optional<LoopSocket> socket_;  // empty while moving between loops
  const ConnectionId id_;
  ShardIndex loop_;  // the loop the session lives on, and the shard holding its state
  LoopTenancy tenancy_;  // the session's count on that loop
  boost::asio::ip::tcp::endpoint remote_;
  std::shared_ptr<void> slot_;
  std::optional<CloseReason> closeReason_;
  RateLimiter byteRate_;
  std::optional<std::chrono::steady_clock::time_point> lastByteRateNotice_;
  bool drainWanted_ = false;  // the core waits to hear that the output has gone out
  ReadState readState_ = ReadState::Reading;
  WriteState writeState_ = WriteState::Idle;

  WebSocketFrameReader frames_;
  std::vector<Inbound> input_;
  std::vector<net::ClientMessage> decoded_;  // kept for its capacity
  ShardIndex moveTarget_ = 0;
  ConnectionStatePtr movingState_;

  // With TLS: the connection's channel, and the ciphertext being written from `tlsWritten_` on
  // (`output_` then only passes through).
  std::unique_ptr<TlsChannel> tls_;
  std::string tlsOutput_;
  size_t tlsWritten_ = 0;
  // Decrypts what the channel holds and takes the frames in it; false when the channel failed.
  bool TakeTls(std::span<char> buffer);

  std::string frame_;   // encoded messages of the next frame, behind room for its header
  std::string output_;  // whole frames being written, from `written_` on
  size_t written_ = 0;

  size_t watchIndex_ = SIZE_MAX;  // place in the loop's heartbeat list
  std::chrono::steady_clock::time_point lastHeard_;
  std::chrono::steady_clock::time_point closingSince_;
  bool pingedSinceHeard_ = false;
  uint64_t loggedRefusals_ = 0;
};

}  // namespace wabah::server
