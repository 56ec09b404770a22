#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "server/front/front_context.h"

namespace wabah::server {

// Accepts connections on the server's port, on the first thread's loop. Each connection goes to
// the next thread in turn and starts there as an HTTP session; it stays on that thread.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  explicit Listener(FrontContext& front);

  bool Open(const std::string& address, uint16_t port, std::string& error);
  uint16_t Port() const { return port_; }
  void Start();
  void Stop();

 private:
  void AcceptNext();
  void OnAccept(boost::system::error_code error, LoopSocket socket, ShardIndex thread);

  FrontContext& front_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  uint16_t port_ = 0;
  std::optional<std::chrono::steady_clock::time_point> lastRefusalLogged_;
};

}  // namespace wabah::server
