#include "net/native/network_threads.h"

#include "net/native/network_threads_asio.h"

namespace wabah::net {

NetworkThreads::NetworkThreads(unsigned threadCount) : impl_(std::make_unique<Impl>()) {
  if (threadCount == 0) threadCount = 1;
  for (unsigned i = 0; i < threadCount; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

NetworkThreads::~NetworkThreads() {
  // Connections still open are cut; their handlers are destroyed with the context.
  impl_->work.reset();
  impl_->io.stop();
  for (auto& thread : impl_->threads) thread.join();
}

}  // namespace wabah::net
