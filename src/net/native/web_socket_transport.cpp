#include "net/native/web_socket_transport.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "net/native/network_threads_asio.h"

namespace wabah::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct Url {
  std::string host;
  std::string port;
  std::string path;
};

// ws://host[:port][/path]; an IPv6 host stands in brackets.
std::optional<Url> ParseUrl(const std::string& text) {
  constexpr std::string_view kScheme = "ws://";
  if (text.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
  const std::string rest = text.substr(kScheme.size());
  const size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  Url url;
  url.path = slash == std::string::npos ? "/" : rest.substr(slash);
  url.port = "80";
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    url.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return std::nullopt;
      url.port = authority.substr(close + 2);
    }
  } else {
    const size_t colon = authority.find(':');
    url.host = authority.substr(0, colon);
    if (colon != std::string::npos) url.port = authority.substr(colon + 1);
  }
  if (url.host.empty() || url.port.empty()) return std::nullopt;
  return url;
}

}  // namespace

struct WebSocketTransport::EventQueue {
  struct Event {
    enum class Kind { Open, Frame, Closed };
    Kind kind;
    uint64_t generation;
    std::string data;
    std::chrono::steady_clock::time_point at{};  // when the network thread queued it
  };

  void Push(Event event) {
    event.at = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
    }
    ready.notify_all();
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::vector<Event> events;
};

// One connection attempt and its life. Everything but the constructor runs on the one thread of
// its loop.
class WebSocketTransport::Connection : public std::enable_shared_from_this<Connection> {
 public:
  using Event = EventQueue::Event;

  Connection(asio::io_context& io, std::shared_ptr<EventQueue> events, uint64_t generation,
             const Options& options)
      : executor_(io.get_executor()),
        resolver_(executor_),
        ws_(executor_),
        events_(std::move(events)),
        generation_(generation),
        connectTimeout_(options.connectTimeout),
        maxFrameBytes_(options.maxFrameBytes) {}

  void Start(const std::string& text) {
    asio::post(executor_, [self = shared_from_this(), text] {
      auto url = ParseUrl(text);
      if (!url) return self->Finish("not a ws:// address: " + text);
      self->url_ = std::move(*url);
      self->resolver_.async_resolve(self->url_.host, self->url_.port,
                                    [self](beast::error_code error, tcp::resolver::results_type results) {
                                      self->OnResolved(error, results);
                                    });
    });
  }

  void Send(std::string frame) {
    asio::post(executor_, [self = shared_from_this(), frame = std::move(frame)]() mutable {
      if (self->state_ != State::Open || self->closeWanted_) return;
      self->outbox_.push_back(std::move(frame));
      if (!self->writing_) self->WriteNext();
    });
  }

  void Close() {
    asio::post(executor_, [self = shared_from_this()] {
      switch (self->state_) {
        case State::Connecting:
          self->Cut();
          self->Finish("closed by the client");
          break;
        case State::Open:
          self->closeWanted_ = true;
          if (!self->writing_) self->StartClose();
          break;
        case State::Closed:
          break;
      }
    });
  }

  // The transport no longer wants this connection: cut it without reporting anything.
  void Abandon() {
    asio::post(executor_, [self = shared_from_this()] {
      self->reported_ = true;
      self->Cut();
    });
  }

 private:
  enum class State { Connecting, Open, Closed };

  void OnResolved(beast::error_code error, const tcp::resolver::results_type& results) {
    if (state_ != State::Connecting) return;
    if (error) return Finish("cannot resolve " + url_.host + ": " + error.message());
    auto& stream = beast::get_lowest_layer(ws_);
    stream.expires_after(connectTimeout_);
    stream.async_connect(results,
                         [self = shared_from_this()](beast::error_code connectError, const tcp::endpoint&) {
                           self->OnConnected(connectError);
                         });
  }

  void OnConnected(beast::error_code error) {
    if (state_ != State::Connecting) return;
    if (error) return Finish("cannot connect to " + url_.host + ":" + url_.port + ": " + error.message());
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::user_agent, "wabah-native");
    }));
    ws_.read_message_max(maxFrameBytes_);
    ws_.auto_fragment(false);
    ws_.binary(true);
    const std::string host = url_.host.find(':') != std::string::npos ? "[" + url_.host + "]" : url_.host;
    ws_.async_handshake(
        host + ":" + url_.port, url_.path,
        [self = shared_from_this()](beast::error_code handshakeError) { self->OnHandshake(handshakeError); });
  }

  void OnHandshake(beast::error_code error) {
    if (state_ != State::Connecting) return;
    if (error) return Finish("handshake with " + url_.host + ":" + url_.port + " failed: " + error.message());
    // From here the WebSocket's own timeouts apply; the server's pings are answered while reading.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    state_ = State::Open;
    events_->Push({Event::Kind::Open, generation_, {}});
    ReadNext();
  }

  void ReadNext() {
    ws_.async_read(buffer_,
                   [self = shared_from_this()](beast::error_code error, size_t) { self->OnRead(error); });
  }

  void OnRead(beast::error_code error) {
    if (error) {
      // Our own close ends the pending read too, as aborted while the close handshake runs, or
      // as closed once it is done: either way the client chose to end the connection.
      if (closeWanted_) return Finish("closed by the client");
      if (error == websocket::error::closed) {
        const auto& reason = ws_.reason();
        std::string text = "closed by the server";
        if (!reason.reason.empty()) text += ": " + std::string(reason.reason.c_str());
        return Finish(text);
      }
      return Finish("connection lost: " + error.message());
    }
    const auto data = buffer_.cdata();
    events_->Push(
        {Event::Kind::Frame, generation_, std::string(static_cast<const char*>(data.data()), data.size())});
    buffer_.clear();
    ReadNext();
  }

  void WriteNext() {
    if (outbox_.empty()) {
      writing_ = false;
      if (closeWanted_) StartClose();
      return;
    }
    writing_ = true;
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code error, size_t) {
                      if (error) {
                        self->writing_ = false;
                        self->outbox_.clear();
                        return;  // the read side reports the lost connection
                      }
                      self->outbox_.pop_front();
                      self->WriteNext();
                    });
  }

  void StartClose() {
    if (closeStarted_) return;
    closeStarted_ = true;
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code error) {
      if (error) self->Cut();  // the pending read then ends and reports the close
    });
  }

  void Cut() {
    beast::error_code ignored;
    resolver_.cancel();
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void Finish(std::string reason) {
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    outbox_.clear();
    if (!reported_) {
      reported_ = true;
      events_->Push({Event::Kind::Closed, generation_, std::move(reason)});
    }
    Cut();
  }

  asio::io_context::executor_type executor_;
  tcp::resolver resolver_;
  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::shared_ptr<EventQueue> events_;
  const uint64_t generation_;
  const std::chrono::milliseconds connectTimeout_;
  const size_t maxFrameBytes_;
  Url url_;
  State state_ = State::Connecting;
  std::deque<std::string> outbox_;
  bool writing_ = false;
  bool closeWanted_ = false;
  bool closeStarted_ = false;
  bool reported_ = false;
};

WebSocketTransport::WebSocketTransport() : WebSocketTransport(Options{}) {}

WebSocketTransport::WebSocketTransport(Options options)
    : options_(std::move(options)), events_(std::make_shared<EventQueue>()) {
  if (!options_.threads) options_.threads = std::make_shared<NetworkThreads>(1);
}

WebSocketTransport::~WebSocketTransport() {
  if (connection_) connection_->Abandon();
  connection_.reset();
}

void WebSocketTransport::Connect(const std::string& url) {
  if (connection_) connection_->Abandon();
  ++generation_;
  connection_ =
      std::make_shared<Connection>(NextIoContext(*options_.threads), events_, generation_, options_);
  connection_->Start(url);
}

void WebSocketTransport::Send(std::string frame) {
  if (connection_) connection_->Send(std::move(frame));
}

void WebSocketTransport::Close() {
  if (connection_) connection_->Close();
}

void WebSocketTransport::Poll(TransportEvents& events) {
  std::vector<EventQueue::Event> batch;
  {
    std::lock_guard lock(events_->mutex);
    batch.swap(events_->events);
  }
  for (auto& event : batch) {
    // A handler may connect again; what is left of the old connection is then stale.
    if (event.generation != generation_) continue;
    eventTime_ = event.at;
    switch (event.kind) {
      case EventQueue::Event::Kind::Open:
        events.OnTransportOpen();
        break;
      case EventQueue::Event::Kind::Frame:
        events.OnTransportFrame(event.data);
        break;
      case EventQueue::Event::Kind::Closed:
        events.OnTransportClosed(event.data);
        break;
    }
  }
}

bool WebSocketTransport::WaitForEvents(std::chrono::milliseconds timeout) {
  std::unique_lock lock(events_->mutex);
  return events_->ready.wait_for(lock, timeout, [this] { return !events_->events.empty(); });
}

}  // namespace wabah::net
