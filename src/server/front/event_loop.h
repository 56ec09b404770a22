#pragma once

#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "server/core/room_directory.h"
#include "server/front/loop_placement.h"

namespace wabah::server {

class WebSocketSession;

using LoopExecutor = boost::asio::io_context::executor_type;
// A socket bound to one loop's executor by type, sparing its operations the type-erased
// executor of a plain tcp::socket.
using LoopSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, LoopExecutor>;

// A connection's count on the loop it lives on, for as long as it is held (see EventLoop::Tenancy).
class LoopTenancy {
 public:
  LoopTenancy() = default;
  explicit LoopTenancy(std::atomic<uint32_t>& connections) : connections_(&connections) {
    connections_->fetch_add(1, std::memory_order_relaxed);
  }
  LoopTenancy(LoopTenancy&& other) noexcept : connections_(std::exchange(other.connections_, nullptr)) {}
  LoopTenancy& operator=(LoopTenancy&& other) noexcept {
    if (this != &other) {
      Release();
      connections_ = std::exchange(other.connections_, nullptr);
    }
    return *this;
  }
  ~LoopTenancy() { Release(); }

 private:
  void Release() {
    if (connections_) connections_->fetch_sub(1, std::memory_order_relaxed);
    connections_ = nullptr;
  }
  std::atomic<uint32_t>* connections_ = nullptr;
};

// One thread's event loop, with the shard of the same index. A room lives in one shard, and
// the connections of its players live on that shard's loop, so a room's traffic never leaves
// its thread: nothing here needs a strand or a lock, and a thread with no work sleeps.
//
// Output is written when the loop has handled what was ready: the first session with output
// posts one flush, which runs after the completions the loop has already taken in from one poll
// of its sockets. A poll reports at most kEventsPerPoll sockets; when the reads since the last
// flush reached that many, more were probably ready, and the flush waits for one more round (a
// few at most). Under load a flush so carries what several rounds of reads produced, many
// messages per write; when idle it runs at once, and nothing waits on a timer.
//
// The loop measures how busy its thread is (its CPU time over wall time, sampled a few times a
// second) and counts the connections living on it; new connections are placed by both
// (ChooseLoop).
//
// The loop keeps its sessions' heartbeat: a session silent for half the idle timeout is pinged,
// one silent for the whole of it is dropped. One sweep over them every quarter of the timeout
// does for all of them what a timer per session, re-armed on every read, would.
class EventLoop {
 public:
  EventLoop(ShardIndex index, std::chrono::milliseconds idleTimeout);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  ShardIndex Index() const { return index_; }
  boost::asio::io_context& Io() { return io_; }
  LoopExecutor Executor() { return io_.get_executor(); }

  // Runs handlers until Stop, on the calling thread.
  void Run();
  // Safe from any thread.
  void Stop();
  // Destroys every handler still queued, and what they own. Called for every loop before any
  // loop is destroyed: a handler queued on one loop may own a session moving to another.
  void Shutdown();

  // Sessions whose heartbeat the loop keeps, while they live on it. Only on the loop's thread.
  void Watch(WebSocketSession& session);
  void Unwatch(WebSocketSession& session);
  // The sessions living on the loop now. Only on the loop's thread.
  std::span<WebSocketSession* const> Sessions() const { return watched_; }

  // Writes `session`'s output with the loop's next flush. Only on the loop's thread.
  void ScheduleWrite(std::shared_ptr<WebSocketSession> session);
  // A session read its socket. Only on the loop's thread.
  void CountRead() { ++readsSinceFlush_; }

  // Counts a connection on this loop while the tenancy is held. Safe from any thread.
  LoopTenancy Tenancy() { return LoopTenancy(connections_); }
  // The connections counted and how busy the thread was lately. Safe from any thread.
  LoopLoad Load() const;

  // Where a session reads its socket into: one buffer for the whole loop, so that an idle
  // connection holds none. Only on the loop's thread.
  std::span<char> ReadBuffer() { return readBuffer_; }

 private:
  // An io_context whose shutdown the loop may call ahead of its destruction.
  struct Context : boost::asio::io_context {
    Context() : io_context(1) {}
    using io_context::shutdown;
  };

  void ArmSweep();
  void Sweep();
  void Flush();
  void ArmLoadSample();
  void SampleLoad();

  Context io_;
  boost::asio::executor_work_guard<LoopExecutor> work_;
  const ShardIndex index_;
  const std::chrono::milliseconds idleTimeout_;
  // Only on the loop's thread.
  boost::asio::steady_timer sweepTimer_;
  bool sweepArmed_ = false;
  std::vector<WebSocketSession*> watched_;
  bool flushPosted_ = false;
  size_t readsSinceFlush_ = 0;
  int flushDeferrals_ = 0;
  std::vector<std::shared_ptr<WebSocketSession>> dirty_;     // sessions with output for the next flush
  std::vector<std::shared_ptr<WebSocketSession>> flushing_;  // the flush in progress
  std::vector<char> readBuffer_;
  std::atomic<uint32_t> connections_{0};
  // Only on the loop's thread, but for `busy_`, which any thread may read.
  boost::asio::steady_timer loadTimer_;
  std::chrono::steady_clock::time_point lastSampleAt_;
  std::chrono::nanoseconds lastSampleCpu_{0};
  std::atomic<double> busy_{0};
};

}  // namespace wabah::server
