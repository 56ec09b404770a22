#include "server/front/server_front.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <thread>
#include <vector>

#include "server/front/front_context.h"
#include "server/front/listener.h"

namespace wabah::server {

struct ServerFront::Impl {
  explicit Impl(ServerFrontSettings s)
      : settings(Normalised(std::move(s))),
        io(static_cast<int>(settings.threads)),
        signals(io, SIGINT, SIGTERM),
        front(io, settings),
        listener(std::make_shared<Listener>(front)) {}

  static ServerFrontSettings Normalised(ServerFrontSettings s) {
    if (s.threads == 0) s.threads = 1;
    return s;
  }

  ServerFrontSettings settings;
  // Declared first so that it is destroyed last: sessions, timers and strands all live on it.
  boost::asio::io_context io;
  boost::asio::signal_set signals;
  FrontContext front;
  std::shared_ptr<Listener> listener;
  std::atomic<bool> stopping{false};
};

ServerFront::ServerFront(ServerFrontSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

ServerFront::~ServerFront() = default;

bool ServerFront::Listen(std::string& error) {
  return impl_->listener->Open(impl_->settings.bindAddress, impl_->settings.port, error);
}

uint16_t ServerFront::Port() const { return impl_->listener->Port(); }

void ServerFront::Run() {
  impl_->signals.async_wait([this](boost::system::error_code error, int) {
    if (!error) Stop();
  });
  impl_->front.StartShards();
  impl_->listener->Start();
  std::vector<std::thread> threads;
  threads.reserve(impl_->settings.threads - 1);
  for (unsigned i = 1; i < impl_->settings.threads; ++i) threads.emplace_back([this] { impl_->io.run(); });
  impl_->io.run();
  for (auto& thread : threads) thread.join();
}

void ServerFront::Stop() {
  if (impl_->stopping.exchange(true)) return;
  impl_->listener->Stop();
  impl_->front.StopShards();
  impl_->io.stop();
}

}  // namespace wabah::server
