#pragma once

// State every part of the front shares: settings, shards, counters, static files. Included only
// by the front's own sources (it brings in Asio).

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "server/core/local_room_directory.h"
#include "server/core/room_service_core.h"
#include "server/front/front_metrics.h"
#include "server/front/server_front.h"
#include "server/front/static_files.h"

namespace wabah::server {

class CoreShard;

using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

class FrontContext {
 public:
  FrontContext(boost::asio::io_context& io, const ServerFrontSettings& settings);
  ~FrontContext();
  FrontContext(const FrontContext&) = delete;
  FrontContext& operator=(const FrontContext&) = delete;

  boost::asio::io_context& Io() { return io_; }
  const ServerFrontSettings& Settings() const { return settings_; }
  FrontMetrics& Metrics() { return metrics_; }
  const StaticFiles& Files() const { return files_; }

  size_t ShardCount() const { return shards_.size(); }
  CoreShard& Shard(ShardIndex index) { return *shards_[index]; }
  // New connections are spread over the shards in turn.
  ShardIndex NextShard();
  ConnectionId NextConnectionId();

  void StartShards();
  void StopShards();
  // Sums the statistics of every shard, each read on its own strand; `done` runs on the strand
  // of the last shard to answer.
  void CollectStats(std::function<void(const CoreStats&)> done);

 private:
  boost::asio::io_context& io_;
  ServerFrontSettings settings_;
  FrontMetrics metrics_;
  StaticFiles files_;
  LocalRoomDirectory directory_;
  std::vector<std::unique_ptr<CoreShard>> shards_;
  std::atomic<uint64_t> nextConnection_{1};
  std::atomic<uint32_t> nextShard_{0};
};

}  // namespace wabah::server
