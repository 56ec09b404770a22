#pragma once

#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/core/room_service_core.h"
#include "server/front/front_context.h"

namespace wabah::server {

class WebSocketSession;

// One room service core on its own thread's event loop: every call into the core, and every
// look-up of the sessions it serves, runs on that thread. The sessions attached to a shard are
// the ones its core knows, so delivering needs no lock on the map.
class CoreShard final : public CoreOutput {
 public:
  CoreShard(FrontContext& front, ShardIndex index, EventLoop& loop, RoomDirectory& directory,
            uint64_t randomSeed);
  ~CoreShard() override;

  ShardIndex Index() const { return index_; }
  LoopExecutor Executor() { return loop_.Executor(); }
  // Only on the shard's thread.
  RoomServiceCore& Core() { return core_; }

  void Start();
  void Stop();

  // Only on the shard's thread.
  void Attach(std::shared_ptr<WebSocketSession> session);
  void Forget(ConnectionId connection);

  // A refusal the front itself decided (a slow reader), counted and logged like the core's.
  void ReportRefusal(WebSocketSession& session, net::ErrorCode code, std::string_view reason);

  void Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) override;
  void Refusal(ConnectionId connection, net::ErrorCode code, std::string_view reason) override;
  void Close(ConnectionId connection, std::string_view reason) override;
  void Notice(std::string_view line) override;
  bool PacesOutput() const override { return true; }
  void AwaitDrain(ConnectionId connection) override;

 private:
  void ScheduleTick();

  FrontContext& front_;
  ShardIndex index_;
  EventLoop& loop_;
  RoomServiceCore core_;
  boost::asio::steady_timer tick_;
  bool stopped_ = false;
  std::unordered_map<ConnectionId, std::shared_ptr<WebSocketSession>> sessions_;
  std::string encoded_;  // one message, encoded once for all its recipients
};

}  // namespace wabah::server
