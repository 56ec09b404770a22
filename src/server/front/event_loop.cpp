#include "server/front/event_loop.h"

#include <time.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <utility>

#include "server/front/web_socket_session.h"

namespace wabah::server {
namespace {

// Large enough for a burst of a busy connection in one read, small enough per thread.
constexpr size_t kReadBufferBytes = 64 * 1024;
// The most sockets one poll of Asio's reactor reports.
constexpr size_t kEventsPerPoll = 128;
// Rounds a flush may wait for while every poll comes back full.
constexpr int kMaxFlushDeferrals = 4;
// How often the thread's busy share is sampled, and the weight of the newest sample: a busy
// loop shows within a second, a short burst does not make it look busy for long.
constexpr auto kLoadSampleInterval = std::chrono::milliseconds(250);
constexpr double kNewSampleWeight = 0.5;

std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

EventLoop::EventLoop(ShardIndex index, std::chrono::milliseconds idleTimeout)
    : work_(io_.get_executor()),
      index_(index),
      idleTimeout_(idleTimeout),
      sweepTimer_(io_),
      readBuffer_(kReadBufferBytes),
      loadTimer_(io_) {}

EventLoop::~EventLoop() = default;

void EventLoop::Run() {
  lastSampleAt_ = std::chrono::steady_clock::now();
  lastSampleCpu_ = ThreadCpuTime();
  ArmLoadSample();
  io_.run();
}

void EventLoop::Stop() { io_.stop(); }

void EventLoop::Shutdown() {
  watched_.clear();
  dirty_.clear();
  flushing_.clear();
  io_.shutdown();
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
  session.watchIndex_ = SIZE_MAX;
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
  // A session never leaves the list during its check: one it drops is finished later.
  for (WebSocketSession* session : watched_) session->CheckHeartbeat(now, idleTimeout_);
  if (!watched_.empty()) ArmSweep();
}

LoopLoad EventLoop::Load() const {
  return {connections_.load(std::memory_order_relaxed),
          busy_.load(std::memory_order_relaxed)};
}

void EventLoop::ArmLoadSample() {
  loadTimer_.expires_after(kLoadSampleInterval);
  loadTimer_.async_wait([this](boost::system::error_code error) {
    if (!error) SampleLoad();
  });
}

void EventLoop::SampleLoad() {
  const auto now = std::chrono::steady_clock::now();
  const auto cpu = ThreadCpuTime();
  const auto wall = now - lastSampleAt_;
  if (wall.count() > 0) {
    const double share = std::chrono::duration<double>(cpu - lastSampleCpu_) / std::chrono::duration<double>(wall);
    const double before = busy_.load(std::memory_order_relaxed);
    busy_.store((1 - kNewSampleWeight) * before + kNewSampleWeight * std::min(share, 1.0),
                std::memory_order_relaxed);
  }
  lastSampleAt_ = now;
  lastSampleCpu_ = cpu;
  ArmLoadSample();
}

void EventLoop::ScheduleWrite(std::shared_ptr<WebSocketSession> session) {
  dirty_.push_back(std::move(session));
  if (flushPosted_) return;
  flushPosted_ = true;
  boost::asio::post(io_, [this] { Flush(); });
}

void EventLoop::Flush() {
  if (readsSinceFlush_ >= kEventsPerPoll && flushDeferrals_ < kMaxFlushDeferrals) {
    readsSinceFlush_ = 0;
    ++flushDeferrals_;
    boost::asio::post(io_, [this] { Flush(); });
    return;
  }
  readsSinceFlush_ = 0;
  flushDeferrals_ = 0;
  flushPosted_ = false;
  flushing_.swap(dirty_);
  for (auto& session : flushing_) session->WritePending();
  flushing_.clear();
}

}  // namespace wabah::server
