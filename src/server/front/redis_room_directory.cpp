/*
 * Keeps room names unique and findable across server processes by pairing an in-process directory
 * with expiring Redis keys. A reservation is settled locally first and then claimed in Redis,
 * while lookups of rooms on other servers go to Redis alone. Two connections divide the work: one
 * carries the callers' commands, the other the renewals, so a slow renewal does not hold up a
 * caller. The set of held room names, under a lock of its own, tells the renewals which keys to
 * write again.
 */
#include "server/front/redis_room_directory.h"

#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <random>
#include <string_view>
#include <vector>

namespace wabah::server {
namespace {

// With a renewal each second, a key survives a few missed rounds before it expires.
constexpr auto kKeyLife = std::chrono::seconds(5);
constexpr auto kRenewEvery = std::chrono::seconds(1);
constexpr const char* kServers = "wabah:servers";

std::string ServerKey(const std::string& id) { return "wabah:server:" + id; }
std::string RoomKey(const std::string& name) { return "wabah:room:" + name; }
std::string JoinableKey(const std::string& id) { return "wabah:joinable:" + id; }

std::string NewServerId() {
  std::random_device source;
  char id[17];
  // Two draws of eight hex digits make 16 characters, which with the terminating zero fill the 17
  // bytes exactly.
  std::snprintf(id, sizeof(id), "%08x%08x", static_cast<unsigned>(source()), static_cast<unsigned>(source()));
  return id;
}

struct ReplyDeleter {
  void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

}  // namespace

// Neither Open nor Call takes the mutex: the caller holds it across its commands. Connect opens
// both links without it, since no other thread knows the directory yet.
struct RedisRoomDirectory::Link {
  std::mutex mutex;
  redisContext* context = nullptr;
  std::string host;
  int port = 0;

  ~Link() {
    if (context) redisFree(context);
  }

  bool Open(std::string& error) {
    if (context) redisFree(context);
    const timeval timeout{2, 0};
    context = redisConnectWithTimeout(host.c_str(), port, timeout);
    // hiredis may return a context that carries an error; it still has to be freed. A null context
    // afterwards is what tells Call to reconnect.
    if (context == nullptr || context->err) {
      error = context ? context->errstr : "out of memory";
      if (context) redisFree(context);
      context = nullptr;
      return false;
    }
    // The timeout given on connecting covers only that step; this one bounds later reads and
    // writes, so a stalled Redis cannot hold the caller and the mutex forever.
    redisSetTimeout(context, timeout);
    return true;
  }

  // One command; a broken connection is opened again once. None when Redis does not answer.
  Reply Call(const std::vector<std::string>& args) {
    // The pointers borrow from `args`, which outlives the call. Explicit lengths let a name with
    // spaces or zero bytes arrive unchanged.
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& arg : args) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::string error;
      if (!context && !Open(error)) continue;
      auto* reply = static_cast<redisReply*>(
          redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
      // An error answered by Redis is also a reply, so callers check its type; null means only
      // that the connection failed.
      if (reply) return Reply(reply);
      spdlog::warn("redis: {}", context->errstr);
      redisFree(context);
      context = nullptr;
    }
    return nullptr;
  }
};

std::unique_ptr<RedisRoomDirectory> RedisRoomDirectory::Connect(const std::string& redisUrl,
                                                                 const std::string& publicUrl, std::string& error) {
  std::string rest = redisUrl;
  if (rest.rfind("redis://", 0) == 0) rest = rest.substr(8);
  const auto slash = rest.find('/');
  if (slash != std::string::npos) rest = rest.substr(0, slash);
  const auto colon = rest.rfind(':');
  const std::string host = colon == std::string::npos ? rest : rest.substr(0, colon);
  int port = 6379;
  if (colon != std::string::npos) {
    try {
      port = std::stoi(rest.substr(colon + 1));
    } catch (...) {
      // std::stoi throws on text or a number too large; -1 sends both to the range check below.
      port = -1;
    }
  }
  if (host.empty() || port <= 0 || port > 65535) {
    error = "not a redis://host:port address: " + redisUrl;
    return nullptr;
  }
  if (publicUrl.rfind("ws://", 0) != 0 && publicUrl.rfind("wss://", 0) != 0) {
    error = "--redis needs --public-url, the ws:// or wss:// address of this server's /ws";
    return nullptr;
  }
  std::unique_ptr<RedisRoomDirectory> directory(new RedisRoomDirectory(host, port, publicUrl));
  for (Link* link : {directory->calls_.get(), directory->renewals_.get()}) {
    if (!link->Open(error)) {
      error = "cannot reach Redis at " + redisUrl + ": " + error;
      return nullptr;
    }
  }
  // The first renewal runs here, so the server's address is written before any room can be
  // reserved. The thread starts last; its raw pointer stays valid because the destructor joins it.
  directory->Renew(*directory->renewals_);
  directory->renewer_ = std::thread([raw = directory.get()] { raw->RenewLoop(); });
  return directory;
}

RedisRoomDirectory::RedisRoomDirectory(std::string host, int port, std::string publicUrl)
    : host_(std::move(host)),
      port_(port),
      publicUrl_(std::move(publicUrl)),
      serverId_(NewServerId()),
      calls_(std::make_unique<Link>()),
      renewals_(std::make_unique<Link>()) {
  for (Link* link : {calls_.get(), renewals_.get()}) {
    link->host = host_;
    link->port = port_;
  }
}

RedisRoomDirectory::~RedisRoomDirectory() {
  {
    // Setting the flag under the mutex keeps the renewer from missing the signal between its check
    // and its sleep.
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  // Joined before the keys are deleted, or a renewal still under way could write them back. There
  // is no thread to join when Connect failed early.
  if (renewer_.joinable()) renewer_.join();
  // Leaving on purpose: the rooms go from the directory at once rather than when their keys run out.
  std::lock_guard lock(renewals_->mutex);
  std::lock_guard rooms(roomsMutex_);
  for (const auto& name : rooms_) renewals_->Call({"DEL", RoomKey(name)});
  renewals_->Call({"DEL", ServerKey(serverId_), JoinableKey(serverId_)});
  renewals_->Call({"SREM", kServers, serverId_});
}

void RedisRoomDirectory::RenewLoop() {
  std::unique_lock lock(stopMutex_);
  // wait_for returns the flag: false after a quiet second, which means renew, and true on
  // stopping. The lock is dropped during the renewal so the destructor need not wait for Redis to
  // set the flag.
  while (!stopSignal_.wait_for(lock, kRenewEvery, [this] { return stopping_; })) {
    lock.unlock();
    Renew(*renewals_);
    lock.lock();
  }
}

void RedisRoomDirectory::Renew(Link& link) {
  const std::string life = std::to_string(std::chrono::milliseconds(kKeyLife).count());
  std::vector<std::string> names;
  {
    // Copied so that roomsMutex_ is not held during network calls.
    std::lock_guard rooms(roomsMutex_);
    names.assign(rooms_.begin(), rooms_.end());
  }
  std::lock_guard lock(link.mutex);
  link.Call({"SET", ServerKey(serverId_), publicUrl_, "PX", life});
  // Repeated each round because another server's PickElsewhere removes this id if it finds the
  // address key expired.
  link.Call({"SADD", kServers, serverId_});
  link.Call({"PEXPIRE", JoinableKey(serverId_), life});
  // Pipelined: one round trip for every room of the server.
  if (!link.context) return;
  for (const auto& name : names) {
    const std::string key = RoomKey(name);
    const char* argv[] = {"SET", key.c_str(), serverId_.c_str(), "PX", life.c_str()};
    const size_t lengths[] = {3, key.size(), serverId_.size(), 2, life.size()};
    // Only appends to the output buffer; the first redisGetReply below sends the lot.
    redisAppendCommandArgv(link.context, 5, argv, lengths);
  }
  // One reply must be read for each command, or a later Call on this link would take a leftover as
  // its own answer. On failure the context goes, and the unread replies with it.
  for (size_t i = 0; i < names.size(); ++i) {
    void* reply = nullptr;
    if (redisGetReply(link.context, &reply) != REDIS_OK) {
      redisFree(link.context);
      link.context = nullptr;
      return;
    }
    freeReplyObject(reply);
  }
}

ReserveResult RedisRoomDirectory::Reserve(const std::string& name, ShardIndex shard, size_t maxRooms,
                                          std::span<const OwnerQuota> owners) {
  // Duplicates on this server and exceeded limits are refused here without a round trip.
  const ReserveResult local = local_.Reserve(name, shard, maxRooms, owners);
  if (local != ReserveResult::Reserved) return local;
  Reply reply;
  {
    std::lock_guard lock(calls_->mutex);
    reply = calls_->Call({"SET", RoomKey(name), serverId_, "NX", "PX",
                          std::to_string(std::chrono::milliseconds(kKeyLife).count())});
  }
  if (!reply) {
    // Without Redis the name stays unique on this server only; the renewals claim it later.
    spdlog::warn("redis unreachable: room {} claimed on this server alone", name);
  } else if (reply->type == REDIS_REPLY_NIL) {
    // SET with NX answers nil when the key exists, so the local reservation is undone.
    local_.Release(name);
    return ReserveResult::NameTaken;
  }
  std::lock_guard rooms(roomsMutex_);
  // Added only after the claim, so the renewals never write a key for a refused name.
  rooms_.insert(name);
  return ReserveResult::Reserved;
}

void RedisRoomDirectory::Release(const std::string& name) {
  local_.Release(name);
  {
    std::lock_guard rooms(roomsMutex_);
    // Erased before the key is deleted, so later renewals leave it out. A name not held here needs
    // no Redis call.
    if (rooms_.erase(name) == 0) return;
  }
  // Comparing and deleting in one script is atomic: if the key expired and another server claimed
  // the name, its claim survives.
  static const std::string kDeleteIfOurs =
      "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) end return 0";
  std::lock_guard lock(calls_->mutex);
  calls_->Call({"EVAL", kDeleteIfOurs, "1", RoomKey(name), serverId_});
  calls_->Call({"SREM", JoinableKey(serverId_), name});
}

std::optional<ShardIndex> RedisRoomDirectory::Find(const std::string& name) const { return local_.Find(name); }

void RedisRoomDirectory::SetJoinable(const std::string& name, bool joinable) {
  local_.SetJoinable(name, joinable);
  std::lock_guard lock(calls_->mutex);
  calls_->Call({joinable ? "SADD" : "SREM", JoinableKey(serverId_), name});
}

std::optional<ShardIndex> RedisRoomDirectory::PickShardWithJoinableRoom(uint64_t randomValue) const {
  return local_.PickShardWithJoinableRoom(randomValue);
}

std::optional<RoomElsewhere> RedisRoomDirectory::FindElsewhere(const std::string& name) const {
  std::lock_guard lock(calls_->mutex);
  // Two steps: the room key gives a server id, and that id's key gives the address.
  const Reply owner = calls_->Call({"GET", RoomKey(name)});
  if (!owner || owner->type != REDIS_REPLY_STRING) return std::nullopt;
  const std::string id(owner->str, owner->len);
  if (id == serverId_) return std::nullopt;
  const Reply url = calls_->Call({"GET", ServerKey(id)});
  if (!url || url->type != REDIS_REPLY_STRING) return std::nullopt;  // its server is gone
  // Listed under an earlier process at this server's own address, whose keys have not run out
  // yet: that process and its rooms are gone, and a client sent here would only come back.
  if (std::string_view(url->str, url->len) == publicUrl_) return std::nullopt;
  return RoomElsewhere{std::string(url->str, url->len), name};
}

std::optional<RoomElsewhere> RedisRoomDirectory::PickElsewhere(uint64_t randomValue) const {
  // Held for the whole walk, which makes up to two calls for each listed server, plus the final
  // pick.
  std::lock_guard lock(calls_->mutex);
  const Reply servers = calls_->Call({"SMEMBERS", kServers});
  if (!servers || servers->type != REDIS_REPLY_ARRAY) return std::nullopt;
  // Every joinable room of the live servers equally likely: servers weighted by their count.
  struct Candidate {
    std::string id;
    std::string url;
    uint64_t rooms;
  };
  std::vector<Candidate> candidates;
  uint64_t total = 0;
  for (size_t i = 0; i < servers->elements; ++i) {
    const std::string id(servers->element[i]->str, servers->element[i]->len);
    if (id == serverId_) continue;
    const Reply url = calls_->Call({"GET", ServerKey(id)});
    if (!url || url->type != REDIS_REPLY_STRING) {
      calls_->Call({"SREM", kServers, id});  // a server that is gone
      continue;
    }
    if (std::string_view(url->str, url->len) == publicUrl_) continue;  // an earlier process here, gone
    const Reply count = calls_->Call({"SCARD", JoinableKey(id)});
    if (!count || count->type != REDIS_REPLY_INTEGER || count->integer <= 0) continue;
    candidates.push_back({id, std::string(url->str, url->len), static_cast<uint64_t>(count->integer)});
    total += static_cast<uint64_t>(count->integer);
  }
  // Also keeps the modulo below from dividing by zero.
  if (total == 0) return std::nullopt;
  // With counts 3 and 2 and a random value of 14, pick is 4; the first server takes off 3, and the
  // remaining 1 falls within the second's 2.
  uint64_t pick = randomValue % total;
  for (const auto& candidate : candidates) {
    if (pick >= candidate.rooms) {
      pick -= candidate.rooms;
      continue;
    }
    const Reply name = calls_->Call({"SRANDMEMBER", JoinableKey(candidate.id)});
    // The set may have emptied or expired since it was counted; then there is no pick.
    if (!name || name->type != REDIS_REPLY_STRING) return std::nullopt;
    return RoomElsewhere{candidate.url, std::string(name->str, name->len)};
  }
  return std::nullopt;
}

}  // namespace wabah::server
