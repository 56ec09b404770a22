#pragma once

// The network front of wabah-server: HTTP and WebSocket on one port. It only moves frames; the
// room service cores (one per thread) decide everything about rooms.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "server/core/service_limits.h"

namespace wabah::server {

class SignInService;

struct ServerFrontSettings {
  std::string bindAddress = "0.0.0.0";
  uint16_t port = 8080;  // 0: the system picks a free port
  std::string staticDir;
  // PEM files; with both set, HTTP and WebSocket on the port speak TLS only (HTTPS and WSS).
  std::string tlsCertificate;
  std::string tlsKey;
  // With a Redis address, room names, the rooms open to a random join and each room's server are
  // shared with every server using the same Redis; `publicUrl` is where clients reach this one's
  // room service (ws://host:port/ws or wss://…).
  std::string redisUrl;
  std::string publicUrl;
  std::string region = "local";
  unsigned threads = 1;  // also the number of core shards
  // Connections one thread takes before new ones go to the next (see ChooseLoop); a thread
  // busy for half its time takes none while another has room.
  uint32_t connectionsPerThread = 1500;
  std::chrono::milliseconds idleTimeout{15000};
  // Open connections (HTTP and WebSocket) from one address, and in all; one more is closed at once.
  size_t maxConnectionsPerAddress = 512;
  size_t maxConnections = 20000;
  // An HTTP request (headers and body) must arrive within this time.
  std::chrono::milliseconds requestTimeout{10000};
  // On SIGTERM or Stop: how long the clients have to answer their going-away close before the
  // server exits anyway.
  std::chrono::milliseconds shutdownTimeout{5000};
  ServiceLimits limits;
  // The reference sign-in service on /api/v1/login/; none when null.
  std::shared_ptr<SignInService> signIn;
};

class ServerFront {
 public:
  explicit ServerFront(ServerFrontSettings settings);
  ~ServerFront();
  ServerFront(const ServerFront&) = delete;
  ServerFront& operator=(const ServerFront&) = delete;

  // Binds the port. On failure returns false and sets `error`.
  bool Listen(std::string& error);
  // The bound port (the chosen one when the settings asked for 0).
  uint16_t Port() const;
  // Serves on the configured number of threads until Stop, SIGINT or SIGTERM.
  void Run();
  // Stops accepting, sends every client a going-away close, and ends Run once they are all gone
  // or the shutdown timeout has run out. Safe from any thread.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wabah::server
