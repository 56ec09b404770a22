#pragma once

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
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

// One room-service connection. It owns its socket, reads binary frames on its own strand and
// hands the decoded messages to the shard that holds its state; output from any shard's core
// gathers in one pending buffer that goes out as a single frame per write, one write in flight.
class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  WebSocketSession(FrontContext& front, boost::asio::ip::tcp::socket socket, ConnectionId id);
  ~WebSocketSession();
  WebSocketSession(const WebSocketSession&) = delete;
  WebSocketSession& operator=(const WebSocketSession&) = delete;

  // Answers the upgrade request, then starts reading.
  void Start(Request request);

  ConnectionId Id() const { return id_; }
  std::string RemoteAddress() const;

  // Called by the session's shard, on its strand: appends encoded messages to the next frame.
  // A session whose pending output would pass the send queue limit is dropped.
  void Enqueue(std::string_view encodedMessages, CoreShard& shard);
  // Sends what is pending, then closes.
  void CloseAfterFlush();
  // True the first time a refusal with `code` is reported for this connection.
  bool FirstRefusalOf(net::ErrorCode code);

 private:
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
  void Submit(std::vector<Inbound> items);
  void Submit(Inbound item);
  void Gone(boost::beast::error_code error);
  void DrainOn(CoreShard& shard);
  void WriteNext();
  void StartClose();
  void Abort();

  FrontContext& front_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket, false> ws_;
  boost::beast::flat_buffer buffer_;
  const ConnectionId id_;
  boost::asio::ip::tcp::endpoint remote_;
  bool discarding_ = false;  // reading the rest of an oversized frame
  uint64_t discardedBytes_ = 0;
  bool gone_ = false;
  std::atomic<uint64_t> loggedRefusals_{0};

  // Shared between the session's strand and the shards' strands.
  std::mutex mutex_;
  std::vector<Inbound> inbound_;
  bool draining_ = false;  // a drain of `inbound_` is posted or running on `shard_`
  ShardIndex shard_ = 0;   // the shard holding this connection's state
  std::string pending_;    // encoded messages of the next frame
  std::string outgoing_;   // the frame being written
  bool writing_ = false;
  bool outputClosed_ = false;  // no more output: closing, gone, or dropped for a full queue
  bool closeRequested_ = false;
  bool closeStarted_ = false;
};

}  // namespace wabah::server
