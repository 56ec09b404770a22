#pragma once

// The Asio side of NetworkThreads, for code that builds its own Beast streams on those threads.

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <thread>
#include <vector>

#include "net/native/network_threads.h"

namespace wabah::net {

// One event loop per thread: a connection lives on one of them for its whole life, so its
// handlers never need a strand, and threads never wake each other for it.
struct NetworkThreads::Impl {
  struct Loop {
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  };

  std::vector<std::unique_ptr<Loop>> loops;
  std::vector<std::thread> threads;
  std::atomic<size_t> next{0};
};

// The loop for a new connection; connections are dealt out over the threads in turn.
inline boost::asio::io_context& NextIoContext(NetworkThreads& threads) {
  auto& impl = threads.GetImpl();
  return impl.loops[impl.next.fetch_add(1, std::memory_order_relaxed) % impl.loops.size()]->io;
}

}  // namespace wabah::net
