#include "server/front/listener.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <chrono>

#include "server/front/http_session.h"

namespace wabah::server {

namespace asio = boost::asio;
using asio::ip::tcp;

Listener::Listener(FrontContext& front)
    : front_(front), acceptor_(front.Loop(0).Io()), retry_(front.Loop(0).Io()) {}

bool Listener::Open(const std::string& address, uint16_t port, std::string& error) {
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) {
    error = "not an IP address: " + address;
    return false;
  }
  const tcp::endpoint endpoint(ip, port);
  acceptor_.open(endpoint.protocol(), ec);
  // Each step runs only if those before it succeeded, so ec still holds the first failure for the
  // message below.
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
    return false;
  }
  // Read back from the socket, because with port 0 the system chooses one.
  port_ = acceptor_.local_endpoint().port();
  return true;
}

void Listener::Start() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] { self->AcceptNext(); });
}

void Listener::Stop() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    // A waiting retry ends with an error, so its handler does not start another accept.
    self->retry_.cancel();
    self->acceptor_.close(ignored);
  });
}

void Listener::AcceptNext() {
  // The socket is made on the loop of the thread it will live on, so that thread is chosen
  // before the connection arrives: by the loads as the one before it came in.
  const ShardIndex thread = front_.NextThread();
  acceptor_.async_accept(
      front_.Loop(thread).Executor(),
      [self = shared_from_this(), thread](boost::system::error_code error, LoopSocket socket) {
        self->OnAccept(error, std::move(socket), thread);
      });
}

void Listener::OnAccept(boost::system::error_code error, LoopSocket socket, ShardIndex thread) {
  // The is_open test catches a result that was already queued when Stop closed the acceptor and so
  // does not carry operation_aborted.
  if (error == asio::error::operation_aborted || !acceptor_.is_open()) return;
  if (error) {
    // Out of descriptors and the like: wait a moment instead of spinning on the error.
    spdlog::warn("accept failed: {}", error.message());
    retry_.expires_after(std::chrono::milliseconds(50));
    retry_.async_wait([self = shared_from_this()](boost::system::error_code waitError) {
      if (!waitError) self->AcceptNext();
    });
    return;
  }
  boost::system::error_code ignored;
  const auto remote = socket.remote_endpoint(ignored);
  auto slot = front_.Admit(remote.address().to_string());
  if (!slot) {
    front_.Metrics().CountClose(CloseReason::TooManyConnections);
    // A flood of connections must not become a flood of log lines: one a second at most.
    const auto now = std::chrono::steady_clock::now();
    // The time is unset before the first refusal, so that one is logged at once.
    if (!lastRefusalLogged_ || now - *lastRefusalLogged_ >= std::chrono::seconds(1)) {
      lastRefusalLogged_ = now;
      spdlog::warn("connection from {} closed: over the connections of its address or of the server",
                   remote.address().to_string());
    }
    socket.close(ignored);
    return AcceptNext();
  }
  // Turns off Nagle's algorithm, so small writes go out without waiting to be joined with later
  // ones.
  socket.set_option(tcp::no_delay(true), ignored);
  std::make_shared<HttpSession>(front_, std::move(socket), thread, std::move(slot))->Run();
  AcceptNext();
}

}  // namespace wabah::server
