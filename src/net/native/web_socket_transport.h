#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "net/native/network_threads.h"
#include "net/native/tls_client_context.h"
#include "net/transport.h"

namespace wabah::net {

// The native client end of a room-service connection: a WebSocket (Beast), plain (ws://) or over
// TLS (wss://), whose I/O runs on network threads, with every event queued for `Poll` on the
// caller's thread.
class WebSocketTransport final : public Transport {
 public:
  struct Options {
    // Shared threads for many transports; none: the transport runs one thread of its own.
    std::shared_ptr<NetworkThreads> threads = nullptr;
    // What wss:// connections trust; none: the system's certificate store, loaded at the first.
    std::shared_ptr<const TlsClientContext> tls = nullptr;
    std::chrono::milliseconds connectTimeout{10000};
    size_t maxFrameBytes = 16 * 1024 * 1024;  // a larger incoming frame ends the connection
  };

  WebSocketTransport();
  explicit WebSocketTransport(Options options);
  ~WebSocketTransport() override;
  WebSocketTransport(const WebSocketTransport&) = delete;
  WebSocketTransport& operator=(const WebSocketTransport&) = delete;

  // Connecting again abandons the previous connection: it is cut and its events are dropped.
  void Connect(const std::string& url) override;
  void Send(std::string frame) override;
  void Close() override;
  void Poll(TransportEvents& events) override;

  // Blocks until an event is waiting for `Poll` or `timeout` has passed; true when one is.
  bool WaitForEvents(std::chrono::milliseconds timeout);

  // While `Poll` hands out an event: when it came off the connection, which may be a while
  // before the caller got round to polling (what a round-trip timer wants).
  std::chrono::steady_clock::time_point EventTime() const { return eventTime_; }

 private:
  struct EventQueue;
  class Connection;  // what the transport holds of a connection
  template <class Stream>
  class StreamConnection;  // one over a plain or a TLS stream

  Options options_;
  std::shared_ptr<EventQueue> events_;
  std::shared_ptr<Connection> connection_;
  uint64_t generation_ = 0;
  std::chrono::steady_clock::time_point eventTime_{};
};

}  // namespace wabah::net
