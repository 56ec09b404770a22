/*
 * Tracks which shard holds each named room and draws a shard for random joins. Reserve adds a
 * room, SetJoinable moves it in and out of the per-shard joinable counts, and Release undoes both.
 * Each method holds the one mutex from start to end, so the maps and the total agree whenever it
 * is free.
 */
#include "server/core/local_room_directory.h"

namespace wabah::server {

ReserveResult LocalRoomDirectory::Reserve(const std::string& name, ShardIndex shard, size_t maxRooms,
                                          std::span<const OwnerQuota> owners) {
  std::lock_guard lock(mutex_);
  if (rooms_.size() >= maxRooms) return ReserveResult::Full;
  if (rooms_.contains(name)) return ReserveResult::NameTaken;
  // The quotas are checked before anything is written, so a refusal leaves no trace. An owner
  // without an entry holds no rooms and fails only on a max of 0.
  for (const auto& quota : owners) {
    const auto held = roomsByOwner_.find(quota.owner);
    if (held != roomsByOwner_.end() && held->second >= quota.max) return ReserveResult::OwnerFull;
    if (held == roomsByOwner_.end() && quota.max == 0) return ReserveResult::OwnerFull;
  }
  Entry& entry = rooms_[name];
  entry.shard = shard;
  for (const auto& quota : owners) {
    ++roomsByOwner_[quota.owner];
    entry.owners.push_back(quota.owner);
  }
  return ReserveResult::Reserved;
}

void LocalRoomDirectory::Release(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return;
  // A room may be released while still joinable; its share of the counts goes with it.
  if (it->second.joinable) {
    if (--joinableByShard_[it->second.shard] == 0) joinableByShard_.erase(it->second.shard);
    --joinableTotal_;
  }
  for (const auto& owner : it->second.owners) {
    const auto held = roomsByOwner_.find(owner);
    if (held != roomsByOwner_.end() && --held->second == 0) roomsByOwner_.erase(held);
  }
  rooms_.erase(it);
}

std::optional<ShardIndex> LocalRoomDirectory::Find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  if (it == rooms_.end()) return std::nullopt;
  return it->second.shard;
}

void LocalRoomDirectory::SetJoinable(const std::string& name, bool joinable) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(name);
  if (it == rooms_.end() || it->second.joinable == joinable) return;
  it->second.joinable = joinable;
  const ShardIndex shard = it->second.shard;
  if (joinable) {
    ++joinableByShard_[shard];
    ++joinableTotal_;
  } else {
    if (--joinableByShard_[shard] == 0) joinableByShard_.erase(shard);
    --joinableTotal_;
  }
}

std::optional<ShardIndex> LocalRoomDirectory::PickShardWithJoinableRoom(uint64_t randomValue) const {
  std::lock_guard lock(mutex_);
  if (joinableTotal_ == 0) return std::nullopt;
  // With 2 joinable rooms on shard 0 and 1 on shard 3, a randomValue of 5 gives pick 2, passes
  // shard 0 and lands on shard 3.
  uint64_t pick = randomValue % joinableTotal_;
  for (const auto& [shard, count] : joinableByShard_) {
    if (pick < count) return shard;
    pick -= count;
  }
  return std::nullopt;
}

}  // namespace wabah::server
