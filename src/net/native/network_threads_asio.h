#pragma once

// The Asio side of NetworkThreads, for code that builds its own Beast streams on those threads.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>
#include <vector>

#include "net/native/network_threads.h"

namespace wabah::net {

struct NetworkThreads::Impl {
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::vector<std::thread> threads;
};

inline boost::asio::io_context& IoContextOf(NetworkThreads& threads) { return threads.GetImpl().io; }

}  // namespace wabah::net
