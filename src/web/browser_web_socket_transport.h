#pragma once

#include <deque>
#include <memory>
#include <string>

#include "net/transport.h"

namespace wabah::web {

// The browser's client end of a room-service connection: the page's WebSocket carrying binary
// frames. The browser reports open, message and close between frames; each report is queued and
// handed to the room client in Poll, in arrival order.
class BrowserWebSocketTransport final : public net::Transport {
 public:
  BrowserWebSocketTransport();
  ~BrowserWebSocketTransport() override;
  BrowserWebSocketTransport(const BrowserWebSocketTransport&) = delete;
  BrowserWebSocketTransport& operator=(const BrowserWebSocketTransport&) = delete;

  // Connecting again abandons the previous socket: it is closed and its events are dropped.
  void Connect(const std::string& url) override;
  void Send(std::string frame) override;
  void Close() override;
  void Poll(net::TransportEvents& events) override;

  // What the browser said about one socket; the callbacks of that socket write into it.
  struct Socket;

 private:
  void Abandon();

  std::unique_ptr<Socket> socket_;
};

}  // namespace wabah::web
