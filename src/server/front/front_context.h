#pragma once

// State every part of the front shares: settings, event loops, shards, counters, static files.
// Included only by the front's own sources (it brings in Asio).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/core/local_room_directory.h"
#include "server/core/room_service_core.h"
#include "server/front/event_loop.h"
#include "server/front/front_metrics.h"
#include "server/front/server_front.h"
#include "server/front/sign_in_endpoint.h"
#include "server/front/static_files.h"
#include "server/front/tls_channel.h"

namespace wabah::server {

class CoreShard;

class FrontContext {
 public:
  explicit FrontContext(const ServerFrontSettings& settings);
  ~FrontContext();
  FrontContext(const FrontContext&) = delete;
  FrontContext& operator=(const FrontContext&) = delete;

  const ServerFrontSettings& Settings() const { return settings_; }
  FrontMetrics& Metrics() { return metrics_; }
  const StaticFiles& Files() const { return files_; }
  // The certificate new connections speak TLS with; none for plain connections.
  const TlsContext* Tls() const { return tls_.get(); }
  // Why the shared directory the settings ask for could not be reached; empty when it could.
  const std::string& DirectoryError() const { return directoryError_; }
  void SetTls(std::unique_ptr<TlsContext> tls) { tls_ = std::move(tls); }
  SignInEndpoint& SignIn() { return *signIn_; }

  // Thread i runs loop i, and shard i lives on it.
  size_t ThreadCount() const { return loops_.size(); }
  EventLoop& Loop(ShardIndex thread) { return *loops_[thread]; }
  size_t ShardCount() const { return shards_.size(); }
  CoreShard& Shard(ShardIndex index) { return *shards_[index]; }
  // The thread a new connection is accepted onto (ChooseLoop over every loop's load).
  ShardIndex NextThread();
  // Every thread's load, in thread order. Safe from any thread.
  std::vector<LoopLoad> LoopLoads() const;
  ConnectionId NextConnectionId();
  // A place for a new connection from `address` under the limits of connections per address and
  // in all, given back when the last holder lets go of it; null when there is none.
  std::shared_ptr<void> Admit(const std::string& address);
  // The memory budget of every shard's retained logs and table histories.
  const std::shared_ptr<KeptBytes>& Kept() const { return kept_; }

  void StartShards();
  void StopShards();
  // Sums the statistics of every shard, each read on its own thread; `done` runs on the thread
  // of the last shard to answer.
  void CollectStats(std::function<void(const CoreStats&)> done);

 private:
  ServerFrontSettings settings_;
  FrontMetrics metrics_;
  StaticFiles files_;
  std::unique_ptr<TlsContext> tls_;
  std::shared_ptr<KeptBytes> kept_;
  std::mutex admitted_;
  std::unordered_map<std::string, size_t> connectionsByAddress_;
  size_t connectionsInAll_ = 0;
  // Redis's when the settings name one (and it answered), this process's own otherwise.
  std::unique_ptr<RoomDirectory> directory_;
  std::string directoryError_;
  // Declared before the shards, so that the loops outlive them.
  std::vector<std::unique_ptr<EventLoop>> loops_;
  std::vector<std::unique_ptr<CoreShard>> shards_;
  std::atomic<uint64_t> nextConnection_{1};
  // Last, so that its thread stops while the loops it answers on still exist.
  std::unique_ptr<SignInEndpoint> signIn_;
};

}  // namespace wabah::server
