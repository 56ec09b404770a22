#include "server/front/event_loop.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <utility>

#include "server/front/web_socket_session.h"

namespace wabah::server {
namespace {

// Writes of one flush done in one turn. The loop looks for readable sockets only between turns,
// and takes at most 128 of them per look: a large flush is split up so that reads do not wait
// behind it, in turns as large as a look so that writes keep up with what the reads bring.
constexpr size_t kWritesPerTurn = 128;

}  // namespace

EventLoop::EventLoop(ShardIndex index, std::chrono::microseconds writeDelay,
                     std::chrono::milliseconds idleTimeout)
    : work_(io_.get_executor()),
      index_(index),
      writeDelay_(writeDelay),
      idleTimeout_(idleTimeout),
      sweepTimer_(io_),
      flushTimer_(io_) {}

EventLoop::~EventLoop() = default;

void EventLoop::Run() { io_.run(); }

void EventLoop::Stop() { io_.stop(); }

void EventLoop::Shutdown() {
  watched_.clear();
  local_.clear();
  {
    std::lock_guard lock(drainMutex_);
    drains_.clear();
  }
  {
    std::lock_guard lock(remoteMutex_);
    remote_.clear();
  }
  io_.shutdown();
}

void EventLoop::ScheduleDrain(std::shared_ptr<WebSocketSession> session) {
  {
    std::lock_guard lock(drainMutex_);
    drains_.push_back(std::move(session));
    if (drainsPosted_) return;
    drainsPosted_ = true;
  }
  boost::asio::post(io_, [this] { RunDrains(); });
}

void EventLoop::RunDrains() {
  {
    std::lock_guard lock(drainMutex_);
    running_.swap(drains_);
    drainsPosted_ = false;
  }
  for (auto& session : running_) session->DrainOn(index_);
  running_.clear();
}

void EventLoop::Watch(WebSocketSession& session) {
  session.watchIndex_ = watched_.size();
  watched_.push_back(&session);
  ArmSweep();
}

void EventLoop::Unwatch(WebSocketSession& session) {
  const size_t index = session.watchIndex_;
  if (index >= watched_.size() || watched_[index] != &session) return;
  watched_[index] = watched_.back();
  watched_[index]->watchIndex_ = index;
  watched_.pop_back();
}

void EventLoop::ArmSweep() {
  if (sweepArmed_) return;
  sweepArmed_ = true;
  sweepTimer_.expires_after(idleTimeout_ / 4);
  sweepTimer_.async_wait([this](boost::system::error_code error) {
    if (!error) Sweep();
  });
}

void EventLoop::Sweep() {
  sweepArmed_ = false;
  const auto now = std::chrono::steady_clock::now();
  // A session dropped here leaves the list only once its read has ended, so the walk is safe.
  for (WebSocketSession* session : watched_) session->CheckHeartbeat(now, idleTimeout_);
  if (!watched_.empty()) ArmSweep();
}

void EventLoop::ScheduleWrite(std::shared_ptr<WebSocketSession> session) {
  if (io_.get_executor().running_in_this_thread()) {
    local_.push_back(std::move(session));
    ArmFlush();
    return;
  }
  {
    std::lock_guard lock(remoteMutex_);
    remote_.push_back(std::move(session));
    if (remoteFlushBooked_) return;
    remoteFlushBooked_ = true;
  }
  boost::asio::post(io_, [this] { ArmFlush(); });
}

void EventLoop::ArmFlush() {
  if (flushArmed_) return;
  flushArmed_ = true;
  flushTimer_.expires_after(writeDelay_);
  flushTimer_.async_wait([this](boost::system::error_code error) {
    if (!error) Flush();
  });
}

void EventLoop::Flush() {
  flushArmed_ = false;
  flushing_.insert(flushing_.end(), std::make_move_iterator(local_.begin()),
                   std::make_move_iterator(local_.end()));
  local_.clear();
  {
    std::lock_guard lock(remoteMutex_);
    flushing_.insert(flushing_.end(), std::make_move_iterator(remote_.begin()),
                     std::make_move_iterator(remote_.end()));
    remote_.clear();
    remoteFlushBooked_ = false;
  }
  if (!writingSome_) WriteSome();
}

void EventLoop::WriteSome() {
  const size_t end = std::min(flushing_.size(), flushed_ + kWritesPerTurn);
  for (; flushed_ < end; ++flushed_) flushing_[flushed_]->WritePending();
  writingSome_ = flushed_ < flushing_.size();
  if (writingSome_) {
    boost::asio::post(io_, [this] { WriteSome(); });
    return;
  }
  flushing_.clear();
  flushed_ = 0;
}

}  // namespace wabah::server
