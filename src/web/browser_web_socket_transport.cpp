#include "web/browser_web_socket_transport.h"

#include <emscripten/websocket.h>

#include <variant>

namespace wabah::web {

namespace {

struct Opened {};
struct Received {
  std::string frame;
};
struct Closed {
  std::string reason;
};
using Event = std::variant<Opened, Received, Closed>;

}  // namespace

struct BrowserWebSocketTransport::Socket {
  EMSCRIPTEN_WEBSOCKET_T handle = 0;
  bool open = false;
  // The close was reported (or queued): once per Connect.
  bool closed = false;
  std::deque<Event> events;

  void QueueClosed(std::string reason) {
    if (closed) return;
    closed = true;
    open = false;
    events.push_back(Closed{std::move(reason)});
  }
};

namespace {

using Socket = BrowserWebSocketTransport::Socket;

EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
  auto* socket = static_cast<Socket*>(user);
  if (socket->closed) return EM_TRUE;
  socket->open = true;
  socket->events.push_back(Opened{});
  return EM_TRUE;
}

EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void* user) {
  auto* socket = static_cast<Socket*>(user);
  // The room service speaks binary frames only; a text frame is not one of its messages.
  if (socket->closed || event->isText) return EM_TRUE;
  socket->events.push_back(Received{std::string(reinterpret_cast<const char*>(event->data), event->numBytes)});
  return EM_TRUE;
}

EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* event, void* user) {
  auto* socket = static_cast<Socket*>(user);
  std::string reason = socket->open ? "connection closed" : "connection failed";
  reason += " (code " + std::to_string(event->code);
  if (event->reason[0] != '\0') reason += ", " + std::string(event->reason);
  reason += ")";
  socket->QueueClosed(std::move(reason));
  return EM_TRUE;
}

}  // namespace

BrowserWebSocketTransport::BrowserWebSocketTransport() = default;

BrowserWebSocketTransport::~BrowserWebSocketTransport() { Abandon(); }

void BrowserWebSocketTransport::Abandon() {
  if (!socket_) return;
  if (socket_->handle > 0) {
    // Deleting the socket also detaches its callbacks, so nothing reaches the freed state.
    if (!socket_->closed) emscripten_websocket_close(socket_->handle, 1000, "");
    emscripten_websocket_delete(socket_->handle);
  }
  socket_.reset();
}

void BrowserWebSocketTransport::Connect(const std::string& url) {
  Abandon();
  socket_ = std::make_unique<Socket>();
  EmscriptenWebSocketCreateAttributes attributes;
  emscripten_websocket_init_create_attributes(&attributes);
  attributes.url = url.c_str();
  attributes.protocols = nullptr;
  attributes.createOnMainThread = EM_TRUE;
  EMSCRIPTEN_WEBSOCKET_T handle = emscripten_websocket_new(&attributes);
  if (handle <= 0) {
    socket_->QueueClosed("connection failed (the browser refused the address)");
    return;
  }
  socket_->handle = handle;
  emscripten_websocket_set_onopen_callback(handle, socket_.get(), OnOpen);
  emscripten_websocket_set_onmessage_callback(handle, socket_.get(), OnMessage);
  emscripten_websocket_set_onclose_callback(handle, socket_.get(), OnClose);
}

void BrowserWebSocketTransport::Send(std::string frame) {
  if (!socket_ || !socket_->open || socket_->closed) return;
  emscripten_websocket_send_binary(socket_->handle, frame.data(), static_cast<uint32_t>(frame.size()));
}

void BrowserWebSocketTransport::Close() {
  if (!socket_ || socket_->closed || socket_->handle <= 0) return;
  // The browser sends the goodbye and finishes the closing handshake on its own. Its close event
  // waits for the other side's answer, which a connection given up as dead (a ping unanswered
  // after the page came back) never sends, so the browser would report the end only when its
  // handshake times out, a minute later. The end is reported now instead, from the next Poll.
  emscripten_websocket_close(socket_->handle, 1000, "");
  emscripten_websocket_delete(socket_->handle);
  socket_->handle = 0;
  socket_->QueueClosed("connection closed by this page");
}

void BrowserWebSocketTransport::Poll(net::TransportEvents& events) {
  // A handler may connect again (abandoning this socket) or close it: each event is taken off the
  // queue before it is handed on, and the queue is looked up anew after each.
  while (socket_ && !socket_->events.empty()) {
    Socket* current = socket_.get();
    Event event = std::move(current->events.front());
    current->events.pop_front();
    if (auto* received = std::get_if<Received>(&event)) {
      events.OnTransportFrame(received->frame);
    } else if (std::holds_alternative<Opened>(event)) {
      events.OnTransportOpen();
    } else {
      // The browser is done with a closed socket: its slot goes before the room client hears of
      // the end (and perhaps connects again).
      if (current->handle > 0) emscripten_websocket_delete(current->handle);
      current->handle = 0;
      events.OnTransportClosed(std::get<Closed>(event).reason);
    }
  }
}

}  // namespace wabah::web
