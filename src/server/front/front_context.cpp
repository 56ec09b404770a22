/*
 * Sets up the state that the server's threads share and hands out places in it. Construction picks
 * one room directory, then builds a loop and a shard for each thread, paired by index. A new
 * connection passes through Admit for its place, NextConnectionId for its id and NextThread for
 * its loop. The admission counts sit behind a mutex because places are given back from whichever
 * thread drops the last token, while statistics are gathered by posting to each shard's own
 * thread.
 */
#include "server/front/front_context.h"

#include <boost/asio/post.hpp>
#include <mutex>
#include <random>

#include "server/front/core_shard.h"
#include "server/front/redis_room_directory.h"

namespace wabah::server {

FrontContext::FrontContext(const ServerFrontSettings& settings)
    : settings_(settings),
      files_(settings.staticDir),
      kept_(std::make_shared<KeptBytes>(settings.limits.maxKeptBytes)) {
  if (!settings.redisUrl.empty()) {
    directory_ = RedisRoomDirectory::Connect(settings.redisUrl, settings.publicUrl, directoryError_);
  }
  // Reached with no Redis URL and also when Connect returned null, so the shards below have a
  // directory either way.
  if (!directory_) directory_ = std::make_unique<LocalRoomDirectory>();
  std::random_device random;
  const unsigned count = settings.threads > 0 ? settings.threads : 1;
  loops_.reserve(count);
  shards_.reserve(count);
  // Loop i and shard i share an index, so the number NextThread returns names both.
  for (unsigned i = 0; i < count; ++i) {
    loops_.push_back(
        std::make_unique<EventLoop>(static_cast<ShardIndex>(i), settings.idleTimeout));
    const uint64_t seed = (uint64_t{random()} << 32) ^ random();
    shards_.push_back(
        std::make_unique<CoreShard>(*this, static_cast<ShardIndex>(i), *loops_.back(), *directory_, seed));
  }
  signIn_ = std::make_unique<SignInEndpoint>(settings.signIn);
}

FrontContext::~FrontContext() {
  signIn_.reset();
  // The shards give up their sessions first; then every loop drops its queued handlers before
  // any loop is destroyed, since a handler queued on one loop may own a socket of another.
  shards_.clear();
  for (auto& loop : loops_) loop->Shutdown();
}

std::vector<LoopLoad> FrontContext::LoopLoads() const {
  std::vector<LoopLoad> loads;
  loads.reserve(loops_.size());
  for (const auto& loop : loops_) loads.push_back(loop->Load());
  return loads;
}

// The loads are a relaxed snapshot: calls close together may see the same counts and choose the
// same loop.
ShardIndex FrontContext::NextThread() {
  return ChooseLoop(LoopLoads(), PlacementPolicy{.connectionsPerLoop = settings_.connectionsPerThread});
}

ConnectionId FrontContext::NextConnectionId() {
  return nextConnection_.fetch_add(1, std::memory_order_relaxed);
}

// Returns null when the address or the whole server is full. With a limit of 2 per address, a
// third connection is refused until the last copy of one of the first two tokens goes.
std::shared_ptr<void> FrontContext::Admit(const std::string& address) {
  {
    std::lock_guard lock(admitted_);
    size_t& fromAddress = connectionsByAddress_[address];
    if (fromAddress >= settings_.maxConnectionsPerAddress || connectionsInAll_ >= settings_.maxConnections) {
      // The look-up above inserted a zero count for an unknown address; left there, refused
      // addresses would pile up in the map.
      if (fromAddress == 0) connectionsByAddress_.erase(address);
      return nullptr;
    }
    ++fromAddress;
    ++connectionsInAll_;
  }
  // The token's deleter gives the place back; the context outlives every session. It points
  // at the context only so that it is not null.
  return std::shared_ptr<void>(static_cast<void*>(this), [this, address](void*) {
    std::lock_guard lock(admitted_);
    auto it = connectionsByAddress_.find(address);
    if (it != connectionsByAddress_.end() && --it->second == 0) connectionsByAddress_.erase(it);
    --connectionsInAll_;
  });
}

void FrontContext::StartShards() {
  for (auto& shard : shards_) shard->Start();
}

void FrontContext::StopShards() {
  for (auto& shard : shards_) shard->Stop();
}

// Calls `done` on the thread of the shard that reports last. The shards are read at slightly
// different moments.
void FrontContext::CollectStats(std::function<void(const CoreStats&)> done) {
  struct Collection {
    std::mutex mutex;
    CoreStats sum;
    size_t missing = 0;
    std::function<void(const CoreStats&)> done;
  };
  auto collection = std::make_shared<Collection>();
  // Set in full before the first post, since an early shard may report while later ones are still
  // being posted.
  collection->missing = shards_.size();
  collection->done = std::move(done);
  for (auto& shard : shards_) {
    boost::asio::post(shard->Executor(), [collection, &shard = *shard] {
      const CoreStats stats = shard.Core().Stats();
      bool last = false;
      {
        std::lock_guard lock(collection->mutex);
        collection->sum.rooms += stats.rooms;
        collection->sum.connections += stats.connections;
        collection->sum.actionsReceived += stats.actionsReceived;
        collection->sum.deliveries += stats.deliveries;
        collection->sum.refusals += stats.refusals;
        collection->sum.tableHistoryBytes += stats.tableHistoryBytes;
        collection->sum.retainedLogBytes += stats.retainedLogBytes;
        collection->sum.replaying += stats.replaying;
        collection->sum.tableHistoryItems += stats.tableHistoryItems;
        collection->sum.roomsWithTrimmedHistory += stats.roomsWithTrimmedHistory;
        collection->sum.tablesDiffer += stats.tablesDiffer;
        last = --collection->missing == 0;
      }
      // Runs outside the lock; with the count at zero no other shard touches the sum.
      if (last) collection->done(collection->sum);
    });
  }
}

}  // namespace wabah::server
