/*
 * Connects a room service core to the sessions living on one event loop. The core's output comes
 * back through the CoreOutput overrides, which look the connection up in the session map and hand
 * the message, drain request or close to its session. A repeating timer on the same loop tells the
 * core the time. A session must be attached before output can reach it; for an unknown id only a
 * refusal still leaves a trace, in the metrics.
 */
#include "server/front/core_shard.h"

#include <spdlog/spdlog.h>

#include <chrono>

#include "net/wire_codec.h"
#include "server/front/web_socket_session.h"

namespace wabah::server {
namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(250);

CoreSettings MakeCoreSettings(FrontContext& front, ShardIndex index, uint64_t randomSeed) {
  const ServerFrontSettings& settings = front.Settings();
  CoreSettings core;
  core.keptBytes = front.Kept();
  core.limits = settings.limits;
  core.region = settings.region;
  core.shard = index;
  core.randomSeed = randomSeed;
  return core;
}

}  // namespace

// The core receives this object before sessions_ is constructed, so its constructor must not call
// back into the output.
CoreShard::CoreShard(FrontContext& front, ShardIndex index, EventLoop& loop, RoomDirectory& directory,
                     uint64_t randomSeed)
    : front_(front),
      index_(index),
      loop_(loop),
      core_(MakeCoreSettings(front, index, randomSeed), directory, *this),
      tick_(loop.Io()) {}

CoreShard::~CoreShard() = default;

void CoreShard::Start() {
  boost::asio::post(loop_.Io(), [this] { ScheduleTick(); });
}

void CoreShard::Stop() {
  boost::asio::post(loop_.Io(), [this] {
    // Cancelling does not reach a wait that has already expired and queued its handler; the flag
    // stops that handler from ticking and re-arming.
    stopped_ = true;
    tick_.cancel();
  });
}

void CoreShard::ScheduleTick() {
  if (stopped_) return;
  tick_.expires_after(kTickInterval);
  tick_.async_wait([this](boost::system::error_code error) {
    if (error || stopped_) return;
    core_.Tick(std::chrono::steady_clock::now());
    // Re-arming only after Tick returns keeps ticks from piling up when one runs long.
    ScheduleTick();
  });
}

void CoreShard::Attach(std::shared_ptr<WebSocketSession> session) {
  const ConnectionId id = session->Id();
  sessions_[id] = std::move(session);
}

void CoreShard::Forget(ConnectionId connection) { sessions_.erase(connection); }

void CoreShard::Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) {
  encoded_.clear();
  net::AppendMessage(encoded_, message);
  for (const ConnectionId recipient : recipients) {
    const auto found = sessions_.find(recipient);
    // The next delivery overwrites encoded_, so the bytes passed here hold only for the duration
    // of the call.
    if (found != sessions_.end()) found->second->Enqueue(encoded_, *this);
  }
}

void CoreShard::ReportRefusal(WebSocketSession& session, net::ErrorCode code, std::string_view reason) {
  front_.Metrics().CountRefusal(code);
  if (session.FirstRefusalOf(code)) {
    spdlog::warn("connection {} from {}: refused ({}): {}", session.Id(), session.RemoteAddress(),
                 ErrorCodeName(code), reason);
  }
}

void CoreShard::Refusal(ConnectionId connection, net::ErrorCode code, std::string_view reason) {
  const auto found = sessions_.find(connection);
  if (found != sessions_.end()) return ReportRefusal(*found->second, code, reason);
  front_.Metrics().CountRefusal(code);
}

void CoreShard::Notice(std::string_view line) { spdlog::warn("{}", line); }

void CoreShard::AwaitDrain(ConnectionId connection) {
  const auto found = sessions_.find(connection);
  if (found != sessions_.end()) found->second->NotifyWhenDrained();
}

void CoreShard::Close(ConnectionId connection, std::string_view reason) {
  const auto found = sessions_.find(connection);
  if (found == sessions_.end()) return;
  spdlog::info("connection {} from {}: closed by the service: {}", connection, found->second->RemoteAddress(),
               reason);
  // The session stays in the map until Forget, so Close alone does not release it.
  found->second->CloseAfterFlush(CloseCode::Normal);
}

}  // namespace wabah::server
