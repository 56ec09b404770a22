#pragma once

#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "server/core/room_directory.h"

namespace wabah::server {

class WebSocketSession;

using LoopExecutor = boost::asio::io_context::executor_type;
// A socket bound to one loop's executor by type, sparing its operations the type-erased
// executor of a plain tcp::socket.
using LoopSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, LoopExecutor>;

// One thread's event loop, with the shard of the same index. Everything on it runs on that one
// thread, so nothing it owns alone needs a strand or a lock; other threads reach it by posting.
//
// Input for the shard comes as sessions to drain: the first one queued posts once to the loop,
// and those queued before that post has run join it, so a busy loop is not woken per message.
//
// The loop keeps its sessions' heartbeat: a session silent for half the idle timeout is pinged,
// one silent for the whole of it is dropped. One sweep over them every quarter of the timeout
// does for all of them what a timer per session, re-armed on every read, would.
//
// Sessions with output waiting are written together, `writeDelay` after the first of them had
// something to send: the deliveries of one burst, from this thread's shard or from others,
// leave as one frame and one write per session, and a thread that sends to this one wakes it
// once per flush, not once per message. A write on a socket costs several microseconds of CPU;
// a wait of a fraction of a millisecond costs a board game nothing.
class EventLoop {
 public:
  EventLoop(ShardIndex index, std::chrono::microseconds writeDelay, std::chrono::milliseconds idleTimeout);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  boost::asio::io_context& Io() { return io_; }
  LoopExecutor Executor() { return io_.get_executor(); }

  // Runs handlers until Stop.
  void Run();
  // Safe from any thread.
  void Stop();
  // Destroys every handler still queued, and what they own. Called for every loop before any
  // loop is destroyed: a handler queued on one loop may own a socket of another.
  void Shutdown();

  // Sessions whose heartbeat the loop keeps, from their first read until they are gone. Only on
  // the loop's thread.
  void Watch(WebSocketSession& session);
  void Unwatch(WebSocketSession& session);

  // Runs `session`'s drain of its input on this loop's shard, after what the loop has queued
  // already. From any thread.
  void ScheduleDrain(std::shared_ptr<WebSocketSession> session);

  // Writes `session`'s pending output with the next flush. From any thread; one that is not the
  // loop's own posts to the loop when no flush is on its way yet.
  void ScheduleWrite(std::shared_ptr<WebSocketSession> session);

 private:
  // An io_context whose shutdown the loop may call ahead of its destruction.
  struct Context : boost::asio::io_context {
    Context() : io_context(1) {}
    using io_context::shutdown;
  };

  void RunDrains();
  void ArmSweep();
  void Sweep();
  void ArmFlush();
  void Flush();
  void WriteSome();

  Context io_;
  boost::asio::executor_work_guard<LoopExecutor> work_;
  const ShardIndex index_;
  const std::chrono::microseconds writeDelay_;
  const std::chrono::milliseconds idleTimeout_;
  // Only on the loop's thread.
  boost::asio::steady_timer sweepTimer_;
  bool sweepArmed_ = false;
  std::vector<WebSocketSession*> watched_;
  boost::asio::steady_timer flushTimer_;
  bool flushArmed_ = false;
  std::vector<std::shared_ptr<WebSocketSession>> local_;
  std::vector<std::shared_ptr<WebSocketSession>> flushing_;
  size_t flushed_ = 0;        // how many of `flushing_` have been written
  bool writingSome_ = false;  // the rest of `flushing_` is posted for a later turn
  std::vector<std::shared_ptr<WebSocketSession>> running_;  // the drains being run
  // From other threads.
  std::mutex drainMutex_;
  std::vector<std::shared_ptr<WebSocketSession>> drains_;
  bool drainsPosted_ = false;  // a run of the drains is on its way: later ones join it
  std::mutex remoteMutex_;
  std::vector<std::shared_ptr<WebSocketSession>> remote_;
  bool remoteFlushBooked_ = false;  // the loop has been asked to arm its flush: later writes join it
};

}  // namespace wabah::server
