/*
 * Carries WebSocket connections on network threads and hands what happens on them to the caller
 * through one locked queue. Connect picks a loop and a stream type; the connection then resolves,
 * connects, shakes hands and keeps one read pending, each step started by the handler of the step
 * before. Calls from the caller's thread are posted to the loop, so a connection's state needs no
 * lock. Each event carries the number of its connection, by which Poll drops what an older one
 * left behind.
 */
#include "net/native/web_socket_transport.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/native/network_threads_asio.h"

namespace wabah::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// An address split as the resolver and the handshake need it: the host without brackets, the port
// as text, the path with its leading slash.
struct Url {
  enum class Scheme { Plain, Tls };
  Scheme scheme;
  std::string host;
  std::string port;
  std::string path;
};

// ws://host[:port][/path] or wss://…; an IPv6 host stands in brackets.
std::optional<Url> ParseUrl(const std::string& text) {
  Url url;
  std::string rest;
  for (const auto& [scheme, prefix, port] :
       {std::tuple{Url::Scheme::Plain, std::string_view("ws://"), "80"},
        std::tuple{Url::Scheme::Tls, std::string_view("wss://"), "443"}}) {
    if (text.compare(0, prefix.size(), prefix) != 0) continue;
    url.scheme = scheme;
    url.port = port;
    rest = text.substr(prefix.size());
  }
  // A matching prefix sets a default port, so an empty one here means that no scheme matched.
  if (url.port.empty()) return std::nullopt;
  const size_t slash = rest.find('/');
  // Without a slash the position is npos, and substr takes the whole rest.
  const std::string authority = rest.substr(0, slash);
  url.path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    url.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      // Nothing but a port may follow the bracket: "[::1]x" is refused.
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

// Where network threads leave events for the caller. The transport and its connections share
// ownership, so a connection that is still winding down can push after the transport is gone.
struct WebSocketTransport::EventQueue {
  struct Event {
    enum class Kind { Open, Frame, Closed };
    Kind kind;
    uint64_t generation;
    // The bytes of a frame or the reason of a close; empty for an opening.
    std::string data;
    std::chrono::steady_clock::time_point at{};  // when the network thread queued it
  };

  // The time is taken before the lock, so a wait for the mutex does not make the event look
  // younger than it is. Waiters are woken after the lock is released, so they need not block on it
  // again.
  void Push(Event event) {
    event.at = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex);
      events.push_back(std::move(event));
      // Set under the mutex, as Poll clears it under the mutex too: otherwise Poll could wipe the
      // mark of an event that it did not take.
      waiting.store(true, std::memory_order_release);
    }
    ready.notify_all();
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::vector<Event> events;
  // Whether `events` may hold any: a poller with thousands of quiet transports checks it
  // without taking every one's lock.
  std::atomic<bool> waiting{false};
};

// Hides the stream type, so the transport can hold a plain or a TLS connection in one pointer.
class WebSocketTransport::Connection {
 public:
  virtual ~Connection() = default;
  virtual void Start() = 0;
  virtual void Send(std::string frame) = 0;
  virtual void Close() = 0;
  // The transport no longer wants this connection: cut it without reporting anything.
  virtual void Abandon() = 0;
};

// One connection attempt and its life, over a plain or a TLS stream: the TLS one only adds its
// handshake between the TCP connect and the WebSocket handshake. Everything but the constructor
// runs on the one thread of its loop.
template <class Stream>
class WebSocketTransport::StreamConnection final
    : public Connection,
      public std::enable_shared_from_this<StreamConnection<Stream>> {
 public:
  using Event = EventQueue::Event;
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

  StreamConnection(asio::io_context& io, Url url, std::shared_ptr<EventQueue> events, uint64_t generation,
                   const Options& options)
      : executor_(io.get_executor()),
        resolver_(executor_),
        ws_(MakeStream(executor_, options)),
        events_(std::move(events)),
        generation_(generation),
        connectTimeout_(options.connectTimeout),
        maxFrameBytes_(options.maxFrameBytes),
        url_(std::move(url)) {}

  // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
  // object. The `self` held by each handler keeps the connection alive while an operation is
  // pending, even after the transport has let go of it.
  void Start() override {
    asio::post(executor_, [self = this->shared_from_this()] {
      self->resolver_.async_resolve(self->url_.host, self->url_.port,
                                    [self](beast::error_code error, tcp::resolver::results_type results) {
                                      self->OnResolved(error, results);
                                    });
    });
  }

  void Send(std::string frame) override {
    asio::post(executor_, [self = this->shared_from_this(), frame = std::move(frame)]() mutable {
      // Frames sent before the opening or after Close are dropped without a report.
      if (self->state_ != State::Open || self->closeWanted_) return;
      self->outbox_.push_back(std::move(frame));
      // Beast allows one write at a time; a running one takes the next frame from the outbox when
      // it completes.
      if (!self->writing_) self->WriteNext();
    });
  }

  void Close() override {
    asio::post(executor_, [self = this->shared_from_this()] {
      switch (self->state_) {
        case State::Connecting:
          // There is no peer to say goodbye to yet. The handler of the step that this cancels
          // finds the state Closed and returns.
          self->Cut();
          self->Finish("closed by the client");
          break;
        case State::Open:
          self->closeWanted_ = true;
          // Frames already queued go out first: WriteNext starts the close when the outbox is
          // empty.
          if (!self->writing_) self->StartClose();
          break;
        case State::Closed:
          break;
      }
    });
  }

  void Abandon() override {
    asio::post(executor_, [self = this->shared_from_this()] {
      // Set before the cut, so that the errors which the cut causes reach Finish without becoming
      // a Closed event.
      self->reported_ = true;
      self->Cut();
    });
  }

 private:
  enum class State { Connecting, Open, Closed };

  // The two streams have different constructors, so the choice falls at compile time. For TLS
  // `options.tls` must be set; Connect loads a default before it gets here.
  static Stream MakeStream(const asio::io_context::executor_type& executor, const Options& options) {
    if constexpr (kTls) {
      return Stream(executor, options.tls->Asio());
    } else {
      return Stream(executor);
    }
  }

  void OnResolved(beast::error_code error, const tcp::resolver::results_type& results) {
    if (state_ != State::Connecting) return;
    if (error) return Finish("cannot resolve " + url_.host + ": " + error.message());
    auto& stream = beast::get_lowest_layer(ws_);
    // One deadline spans the TCP connect and the handshakes after it, until OnHandshake lifts it.
    // The name lookup has already ended by now and does not count towards it.
    stream.expires_after(connectTimeout_);
    stream.async_connect(
        results, [self = this->shared_from_this()](beast::error_code connectError, const tcp::endpoint&) {
          self->OnConnected(connectError);
        });
  }

  void OnConnected(beast::error_code error) {
    if (state_ != State::Connecting) return;
    if (error) return Finish("cannot connect to " + url_.host + ":" + url_.port + ": " + error.message());
    beast::error_code ignored;
    // Small frames leave at once instead of waiting to be merged with later ones. The connection
    // works without the option, so a failure is ignored.
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    if constexpr (kTls) {
      auto& tls = ws_.next_layer();
      if (!TlsClientContext::ExpectHost(tls.native_handle(), url_.host))
        return Finish("cannot check a certificate for the host " + url_.host);
      tls.async_handshake(
          asio::ssl::stream_base::client,
          [self = this->shared_from_this()](beast::error_code tlsError) { self->OnTlsHandshake(tlsError); });
    } else {
      StartHandshake();
    }
  }

  void OnTlsHandshake(beast::error_code error) {
    if (state_ != State::Connecting) return;
    if (error) {
      return Finish(
          "TLS handshake with " + url_.host + ":" + url_.port + " failed: " +
          TlsClientContext::DescribeFailure(ws_.next_layer().native_handle(), url_.host, error.message()));
    }
    StartHandshake();
  }

  void StartHandshake() {
    ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::user_agent, "wabah-native");
    }));
    ws_.read_message_max(maxFrameBytes_);
    // Each message goes out as a single WebSocket frame.
    ws_.auto_fragment(false);
    // Text messages would have to be valid UTF-8; binary ones may hold any bytes.
    ws_.binary(true);
    // Puts back the brackets that ParseUrl removed: host "::1" with port "9000" is sent as
    // "[::1]:9000", where the last colon would otherwise be ambiguous.
    const std::string host = url_.host.find(':') != std::string::npos ? "[" + url_.host + "]" : url_.host;
    ws_.async_handshake(host + ":" + url_.port, url_.path,
                        [self = this->shared_from_this()](beast::error_code handshakeError) {
                          self->OnHandshake(handshakeError);
                        });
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

  // A read stays pending while the connection is open. Beast handles pings and close frames inside
  // it, and its failure is what reports the end of an open connection.
  void ReadNext() {
    ws_.async_read(
        buffer_, [self = this->shared_from_this()](beast::error_code error, size_t) { self->OnRead(error); });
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
    // The bytes are copied, as the event outlives this content of the buffer.
    events_->Push(
        {Event::Kind::Frame, generation_, std::string(static_cast<const char*>(data.data()), data.size())});
    // Reads append to the buffer, so without this the next frame would begin with the bytes of
    // this one.
    buffer_.clear();
    ReadNext();
  }

  // Must not be called while a write is pending. It sends the front frame and is called again by
  // the completion handler until the outbox is empty.
  void WriteNext() {
    if (outbox_.empty()) {
      writing_ = false;
      if (closeWanted_) StartClose();
      return;
    }
    writing_ = true;
    // The buffer only points at the string. Frames added at the back of a deque leave its front
    // where it is, so Send may queue more during the write.
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = this->shared_from_this()](beast::error_code error, size_t) {
                      if (error) {
                        self->writing_ = false;
                        self->outbox_.clear();
                        return;  // the read side reports the lost connection
                      }
                      self->outbox_.pop_front();
                      self->WriteNext();
                    });
  }

  // Reached from Close and from WriteNext, and again on a second Close; the flag lets just the
  // first start the close handshake.
  void StartClose() {
    if (closeStarted_) return;
    closeStarted_ = true;
    ws_.async_close(websocket::close_code::normal,
                    [self = this->shared_from_this()](beast::error_code error) {
                      if (error) self->Cut();  // the pending read then ends and reports the close
                    });
  }

  // Pending operations complete with an error once the socket is closed, and their handlers then
  // release the connection.
  void Cut() {
    beast::error_code ignored;
    resolver_.cancel();
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  // The first call decides the reason, and later ones return at once. The state changes before the
  // cut, whose errors can come back here.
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
  Stream ws_;
  beast::flat_buffer buffer_;
  std::shared_ptr<EventQueue> events_;
  const uint64_t generation_;
  const std::chrono::milliseconds connectTimeout_;
  const size_t maxFrameBytes_;
  const Url url_;
  // This and the fields below are used on the loop's thread alone, hence without a lock or
  // atomics.
  State state_ = State::Connecting;
  std::deque<std::string> outbox_;
  bool writing_ = false;
  // Set by Close on an open connection: new frames are refused, and the end of the read counts as
  // the client's doing.
  bool closeWanted_ = false;
  bool closeStarted_ = false;
  // True once the close is reported or is no longer to be reported.
  bool reported_ = false;
};

WebSocketTransport::WebSocketTransport() : WebSocketTransport(Options{}) {}

WebSocketTransport::WebSocketTransport(Options options)
    : options_(std::move(options)), events_(std::make_shared<EventQueue>()) {
  if (!options_.threads) options_.threads = std::make_shared<NetworkThreads>(1);
}

// Does not wait for the connection: the posted handler owns it, and it owns a share of the queue,
// so both may outlive the transport.
WebSocketTransport::~WebSocketTransport() {
  if (connection_) connection_->Abandon();
  connection_.reset();
}

void WebSocketTransport::Connect(const std::string& text) {
  if (connection_) connection_->Abandon();
  connection_.reset();
  // Raised before anything can fail, so that the failures queued below carry the current number
  // and Poll delivers them.
  ++generation_;
  auto url = ParseUrl(text);
  if (!url) {
    return events_->Push(
        {EventQueue::Event::Kind::Closed, generation_, "not a ws:// or wss:// address: " + text});
  }
  auto& io = NextIoContext(*options_.threads);
  if (url->scheme == Url::Scheme::Plain) {
    connection_ =
        std::make_shared<StreamConnection<PlainStream>>(io, std::move(*url), events_, generation_, options_);
  } else {
    if (!options_.tls) {
      std::string error;
      // Kept in the options, so later connections of this transport use it without loading the
      // store again.
      options_.tls = TlsClientContext::Make("", error);
      if (!options_.tls) return events_->Push({EventQueue::Event::Kind::Closed, generation_, error});
    }
    connection_ =
        std::make_shared<StreamConnection<TlsStream>>(io, std::move(*url), events_, generation_, options_);
  }
  connection_->Start();
}

void WebSocketTransport::Send(std::string frame) {
  if (connection_) connection_->Send(std::move(frame));
}

void WebSocketTransport::Close() {
  if (connection_) connection_->Close();
}

void WebSocketTransport::Poll(TransportEvents& events) {
  if (!events_->waiting.load(std::memory_order_acquire)) return;
  std::vector<EventQueue::Event> batch;
  {
    std::lock_guard lock(events_->mutex);
    // The batch is taken in one go and handled without the lock: network threads can go on
    // queueing, and a handler may call Connect, which can itself push an event.
    batch.swap(events_->events);
    events_->waiting.store(false, std::memory_order_relaxed);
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

// The predicate covers events queued before the wait as well as wake-ups without cause. A stale
// event that Poll will skip also counts as waiting.
bool WebSocketTransport::WaitForEvents(std::chrono::milliseconds timeout) {
  std::unique_lock lock(events_->mutex);
  return events_->ready.wait_for(lock, timeout, [this] { return !events_->events.empty(); });
}

}  // namespace wabah::net
