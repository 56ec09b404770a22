#include "server/front/event_loop.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <utility>

#include "server/front/web_socket_session.h"

namespace wabah::server {
namespace {

// Writes of one flush done in one turn. The loop reads its sockets (at most 128 ready ones per
// look) only between turns, so a large flush is split up rather than leaving every read
// waiting behind it.
constexpr size_t kWritesPerTurn = 16;

}  // namespace

EventLoop::EventLoop(std::chrono::microseconds writeDelay)
    : work_(io_.get_executor()), writeDelay_(writeDelay), flushTimer_(io_) {}

EventLoop::~EventLoop() = default;

void EventLoop::Run() { io_.run(); }

void EventLoop::Stop() { io_.stop(); }

void EventLoop::Shutdown() {
  local_.clear();
  {
    std::lock_guard lock(remoteMutex_);
    remote_.clear();
  }
  io_.shutdown();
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
