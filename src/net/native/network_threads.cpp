#include "net/native/network_threads.h"

#include "net/native/network_threads_asio.h"

namespace wabah::net {

NetworkThreads::NetworkThreads(unsigned threadCount) : impl_(std::make_unique<Impl>()) {
  if (threadCount == 0) threadCount = 1;
  for (unsigned i = 0; i < threadCount; ++i) impl_->loops.push_back(std::make_unique<Impl::Loop>());
  for (auto& loop : impl_->loops) impl_->threads.emplace_back([&io = loop->io] { io.run(); });
}

NetworkThreads::~NetworkThreads() {
  // Connections still open are cut; their handlers are destroyed with the loops. A connection's
  // handlers and socket all belong to one loop, so the loops may go in any order.
  for (auto& loop : impl_->loops) {
    loop->work.reset();
    loop->io.stop();
  }
  for (auto& thread : impl_->threads) thread.join();
}

}  // namespace wabah::net
