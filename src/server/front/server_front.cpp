#include "server/front/server_front.h"

#include <atomic>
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
        front(settings),
        signals(front.Loop(0).Io(), SIGINT, SIGTERM),
        listener(std::make_shared<Listener>(front)) {}

  static ServerFrontSettings Normalised(ServerFrontSettings s) {
    if (s.threads == 0) s.threads = 1;
    return s;
  }

  ServerFrontSettings settings;
  // Declared first among the parts on its loops, so that it is destroyed last.
  FrontContext front;
  boost::asio::signal_set signals;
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
  auto& front = impl_->front;
  impl_->signals.async_wait([this](boost::system::error_code error, int) {
    if (!error) Stop();
  });
  front.StartShards();
  impl_->listener->Start();
  // Loop 0 runs on the caller's thread, every other loop on a thread of its own.
  std::vector<std::thread> threads;
  threads.reserve(front.ThreadCount() - 1);
  for (size_t i = 1; i < front.ThreadCount(); ++i)
    threads.emplace_back([&loop = front.Loop(i)] { loop.Run(); });
  front.Loop(0).Run();
  for (auto& thread : threads) thread.join();
}

void ServerFront::Stop() {
  if (impl_->stopping.exchange(true)) return;
  impl_->listener->Stop();
  impl_->front.StopShards();
  for (size_t i = 0; i < impl_->front.ThreadCount(); ++i) impl_->front.Loop(i).Stop();
}

}  // namespace wabah::server
