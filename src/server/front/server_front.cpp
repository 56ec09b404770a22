/*
 * Takes the server from opening its port to a shutdown with a deadline. Listen checks the settings
 * and opens the port, and must succeed before Run, which blocks while the loops serve. Stop,
 * called by the signal handler or by the owner, closes the listener, has the sessions close on
 * their own loops and starts a wait on loop 0. That wait ends by stopping all the loops, which
 * lets Run join its threads and return.
 */
#include "server/front/server_front.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <csignal>
#include <thread>
#include <vector>

#include "server/front/front_context.h"
#include "server/front/listener.h"
#include "server/front/web_socket_session.h"

namespace wabah::server {

struct ServerFront::Impl {
  explicit Impl(ServerFrontSettings s)
      : settings(Normalised(std::move(s))),
        front(settings),
        signals(front.Loop(0).Io(), SIGINT, SIGTERM),
        shutdownTimer(front.Loop(0).Io()),
        listener(std::make_shared<Listener>(front)) {}

  // On loop 0: ends the loops once every connection is gone or the deadline has passed.
  void WaitForClients(std::chrono::steady_clock::time_point deadline) {
    if (front.Metrics().Connections() <= 0 || std::chrono::steady_clock::now() >= deadline) {
      if (front.Metrics().Connections() > 0)
        spdlog::warn("shutdown: {} connections still open at the deadline", front.Metrics().Connections());
      // This is what makes Run return; loop 0, on which this runs, is stopped along with the
      // others.
      for (size_t i = 0; i < front.ThreadCount(); ++i) front.Loop(i).Stop();
      return;
    }
    // The connection count is polled, so the shutdown ends within about 20 ms of the last
    // connection going.
    shutdownTimer.expires_after(std::chrono::milliseconds(20));
    shutdownTimer.async_wait([this, deadline](boost::system::error_code error) {
      if (!error) WaitForClients(deadline);
    });
  }

  static ServerFrontSettings Normalised(ServerFrontSettings s) {
    // The signals, the shutdown timer and the listener all live on loop 0, so there must be at
    // least one thread.
    if (s.threads == 0) s.threads = 1;
    return s;
  }

  // Stands before front, which is constructed from it; members are initialised in the order of
  // declaration.
  ServerFrontSettings settings;
  // Declared first among the parts on its loops, so that it is destroyed last.
  FrontContext front;
  boost::asio::signal_set signals;
  boost::asio::steady_timer shutdownTimer;
  std::shared_ptr<Listener> listener;
  std::atomic<bool> stopping{false};
};

ServerFront::ServerFront(ServerFrontSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
ServerFront::~ServerFront() = default;

bool ServerFront::Listen(std::string& error) {
  const auto& settings = impl_->settings;
  // A directory error is reported before the port is opened, so no client can connect to a server
  // without its directory.
  if (!impl_->front.DirectoryError().empty()) {
    error = impl_->front.DirectoryError();
    return false;
  }
  // Either file alone enters this branch, so half a TLS setup is refused rather than served as
  // plain text.
  if (!settings.tlsCertificate.empty() || !settings.tlsKey.empty()) {
    if (settings.tlsCertificate.empty() || settings.tlsKey.empty()) {
      error = "TLS needs both a certificate and a key";
      return false;
    }
    auto tls = TlsContext::Load(settings.tlsCertificate, settings.tlsKey, error);
    if (!tls) return false;
    impl_->front.SetTls(std::move(tls));
  }
  return impl_->listener->Open(impl_->settings.bindAddress, impl_->settings.port, error);
}

uint16_t ServerFront::Port() const { return impl_->listener->Port(); }

void ServerFront::Run() {
  auto& front = impl_->front;
  // Waits for a single signal. Asio queues later ones while the set exists, so a second SIGINT
  // does not cut the shutdown short.
  impl_->signals.async_wait([this](boost::system::error_code error, int) {
    if (!error) Stop();
  });
  front.StartShards();
  // Only posts the first accept, which runs once loop 0 does.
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
  // The exchange lets just the first call through, even if a signal and another caller arrive
  // together.
  if (impl_->stopping.exchange(true)) return;
  auto& front = impl_->front;
  spdlog::info("shutting down: {} connections told to go away", front.Metrics().Connections());
  impl_->listener->Stop();
  front.StopShards();
  for (size_t i = 0; i < front.ThreadCount(); ++i) {
    // A session belongs to its loop, so the list is read and the sessions are closed there, not on
    // the thread that called Stop.
    boost::asio::post(front.Loop(i).Executor(), [&loop = front.Loop(i)] {
      // Closing does not take a session off the list; the copy keeps the walk safe all the same.
      const std::vector<WebSocketSession*> sessions(loop.Sessions().begin(), loop.Sessions().end());
      for (WebSocketSession* session : sessions) session->CloseAfterFlush(CloseCode::GoingAway);
    });
  }
  // Fixed once here and handed from poll to poll, so polling again does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + impl_->settings.shutdownTimeout;
  boost::asio::post(front.Loop(0).Executor(), [this, deadline] { impl_->WaitForClients(deadline); });
}

}  // namespace wabah::server
