#pragma once

#include <memory>

namespace wabah::net {

// Threads that run the I/O of native WebSocket transports, each with an event loop of its own.
// One transport makes its own by default; a tool with many connections (a load generator)
// shares one set among all of them, and each connection lives on one of the threads. The Asio
// side is reachable through network_threads_asio.h for code that wants to use Beast directly on
// the same threads.
class NetworkThreads {
 public:
  explicit NetworkThreads(unsigned threadCount = 1);
  ~NetworkThreads();
  NetworkThreads(const NetworkThreads&) = delete;
  NetworkThreads& operator=(const NetworkThreads&) = delete;

  struct Impl;
  Impl& GetImpl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace wabah::net
