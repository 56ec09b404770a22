#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/wire_messages.h"
#include "server/front/front_context.h"

namespace wabah::server {

class CoreShard;

// One room-service connection. It owns its socket and lives on the thread whose loop it was
// accepted on, its home. Decoded messages go to the shard that holds the connection's state:
// the home thread's own shard at first, called straight from the read, or the shard of the room
// it joined, reached with one post per batch of input. Output from the cores gathers in one
// pending buffer, which the home loop's next flush sends as a single frame, one write in
// flight.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  WebSocketSession(FrontContext& front, LoopSocket socket, ConnectionId id, ShardIndex home);
  ~WebSocketSession();
  WebSocketSession(const WebSocketSession&) = delete;
  WebSocketSession& operator=(const WebSocketSession&) = delete;

  // Answers the upgrade request, then starts reading.
  void Start(Request request);

  ConnectionId Id() const { return id_; }
  std::string RemoteAddress() const;

  // Called by the session's shard, on its thread: appends encoded messages to the next frame.
  // A session whose pending output would pass the send queue limit is dropped.
  void Enqueue(std::string_view encodedMessages, CoreShard& shard);
  // Sends what is pending, then closes.
  void CloseAfterFlush();
  // On the thread of `shard`, when its loop runs the drains: hands the queued input to the core.
  void DrainOn(ShardIndex shard);
  // On the home thread, when its loop flushes: writes the pending output as one frame.
  void WritePending();
  // On the home thread, when its loop sweeps: pings a connection silent for half of
  // `idleTimeout`, drops one silent for the whole of it.
  void CheckHeartbeat(std::chrono::steady_clock::time_point now, std::chrono::milliseconds idleTimeout);
  // True the first time a refusal with `code` is reported for this connection.
  bool FirstRefusalOf(net::ErrorCode code);

 private:
  friend class EventLoop;  // keeps `watchIndex_`

  // What the session hands to its shard, in the order it happened.
  struct Inbound {
    enum class Kind : uint8_t { Open, Message, BadFrame, Gone };
    Kind kind = Kind::Message;
    uint8_t hops = 0;  // times the message was routed to another shard
    net::ErrorCode code = net::ErrorCode::None;
    net::ClientMessage message;
    std::string reason;

    static Inbound Of(Kind kind) {
      Inbound item;
      item.kind = kind;
      return item;
    }
  };

  void OnAccept(boost::beast::error_code error);
  void ReadNext();
  void OnRead(boost::beast::error_code error);
  void TakeFrame();
  void Heard();
  void Gone();
  // Hands `readBatch_` to the shard holding the connection.
  void Submit();
  void Drain(CoreShard& shard);
  void OnWritten(boost::beast::error_code error);
  void StartClose();
  void Abort();

  FrontContext& front_;
  boost::beast::websocket::stream<LoopSocket, false> ws_;
  boost::beast::flat_buffer buffer_;
  const ConnectionId id_;
  const ShardIndex home_;  // the thread the socket lives on, and the shard that runs there
  boost::asio::ip::tcp::endpoint remote_;
  std::atomic<uint64_t> loggedRefusals_{0};

  // Only on the home thread.
  bool discarding_ = false;  // reading the rest of an oversized frame
  uint64_t discardedBytes_ = 0;
  bool gone_ = false;
  size_t watchIndex_ = SIZE_MAX;  // place in the home loop's heartbeat list
  std::chrono::steady_clock::time_point lastHeard_;
  bool pingInFlight_ = false;
  bool pingedSinceHeard_ = false;
  bool silenced_ = false;                    // dropped for a missed heartbeat
  std::vector<net::ClientMessage> decoded_;  // kept for their capacity, like the batches below
  std::vector<Inbound> readBatch_;

  // Input, from the home thread to the thread of `shard_`.
  std::mutex inboundMutex_;
  std::vector<Inbound> inbound_;
  bool draining_ = false;            // a drain of `inbound_` is posted or running on `shard_`
  ShardIndex shard_;                 // the shard holding this connection's state
  std::vector<Inbound> drainBatch_;  // only the drain in progress touches it

  // Output, from the shards' threads to the home thread.
  std::mutex outboundMutex_;
  std::string pending_;        // encoded messages of the next frame
  std::string outgoing_;       // the frame being written; changed only on the home thread
  bool writing_ = false;       // a write is scheduled or in flight: later output joins `pending_`
  bool outputClosed_ = false;  // no more output: closing, gone, or dropped for a full queue
  bool closeRequested_ = false;
  bool closeStarted_ = false;
};

}  // namespace wabah::server
