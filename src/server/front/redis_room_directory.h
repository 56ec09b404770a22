#pragma once

// The room directory of several wabah-server processes, kept in Redis. Each server keeps its own
// rooms in its LocalRoomDirectory as before, and in Redis:
//   wabah:server:<id>     = the server's public room-service address, for a few seconds
//   wabah:servers         = the set of server ids
//   wabah:room:<name>     = the id of the server the room lives on, for a few seconds
//   wabah:joinable:<id>   = the set of that server's rooms a random join may pick
// A thread of the directory renews its server's keys every second; a server that dies stops
// renewing them, so it and its rooms drop out of the directory within a few seconds. A name is
// claimed with SET NX, so two servers creating the same name at once cannot both get it.
//
// Calls block their thread for one round trip to Redis; they come only with creating, joining,
// leaving and closing rooms, never with the room traffic itself.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "server/core/local_room_directory.h"
#include "server/core/room_directory.h"

struct redisContext;

namespace wabah::server {

class RedisRoomDirectory final : public RoomDirectory {
 public:
  // `redisUrl`: redis://host:port. `publicUrl`: the address clients reach this server's room
  // service at (ws://… or wss://…/ws). None, with `error` set, when Redis does not answer.
  static std::unique_ptr<RedisRoomDirectory> Connect(const std::string& redisUrl, const std::string& publicUrl,
                                                     std::string& error);
  ~RedisRoomDirectory() override;

  ReserveResult Reserve(const std::string& name, ShardIndex shard, size_t maxRooms,
                        std::span<const OwnerQuota> owners = {}) override;
  void Release(const std::string& name) override;
  std::optional<ShardIndex> Find(const std::string& name) const override;
  void SetJoinable(const std::string& name, bool joinable) override;
  std::optional<ShardIndex> PickShardWithJoinableRoom(uint64_t randomValue) const override;
  std::optional<RoomElsewhere> FindElsewhere(const std::string& name) const override;
  std::optional<RoomElsewhere> PickElsewhere(uint64_t randomValue) const override;

  const std::string& ServerId() const { return serverId_; }

 private:
  struct Link;  // one connection to Redis and the lock that serialises its calls

  RedisRoomDirectory(std::string host, int port, std::string publicUrl);
  void RenewLoop();
  void Renew(Link& link);

  const std::string host_;
  const int port_;
  const std::string publicUrl_;
  const std::string serverId_;
  LocalRoomDirectory local_;
  std::unique_ptr<Link> calls_;  // the shards' calls
  std::unique_ptr<Link> renewals_;
  mutable std::mutex roomsMutex_;
  std::set<std::string> rooms_;  // the rooms of this server, whose keys the renewals keep
  std::mutex stopMutex_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::thread renewer_;
};

}  // namespace wabah::server
