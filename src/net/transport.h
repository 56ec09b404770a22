#pragma once

#include <string>
#include <string_view>

namespace wabah::net {

// What a transport reports. Called only from inside `Transport::Poll`, on the game thread.
class TransportEvents {
 public:
  virtual ~TransportEvents() = default;
  virtual void OnTransportOpen() = 0;
  virtual void OnTransportFrame(std::string_view frame) = 0;
  // The connection is gone (refused, closed by either side, or lost). Reported once per Connect.
  virtual void OnTransportClosed(std::string_view reason) = 0;
};

// The client end of one connection to the room service, carrying binary frames. Work may run
// on other threads (the native WebSocket) or in the browser's event loop, but every event
// reaches the game in `Poll`, between frames, in arrival order.
class Transport {
 public:
  virtual ~Transport() = default;
  // Starts connecting to `url` (ws://host:port/ws); OnTransportOpen or OnTransportClosed follows.
  virtual void Connect(const std::string& url) = 0;
  // Queues one frame; frames go out in call order. Dropped silently when not open.
  virtual void Send(std::string frame) = 0;
  // Starts closing; OnTransportClosed follows unless the transport was not open or connecting.
  virtual void Close() = 0;
  virtual void Poll(TransportEvents& events) = 0;
};

}  // namespace wabah::net
