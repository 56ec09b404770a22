/*
 * Carries one connection from its greeting into a room, then sends actions on a schedule or
 * against a window and matches echoes to their send times. Progress lives in stage_: the
 * transport's callbacks, run from Poll, advance it, while Connect and Enter make the steps the
 * owner asks for. SendDue does nothing until a Joined message has set InRoom. It queues each
 * AllViaServer action in outstanding_, which OnEcho and ExpireOutstanding empty from the front.
 * The object has no locks, so one thread must make all the calls.
 */
#include "load/load_client.h"

#include <utility>
#include <vector>

#include "net/user_key.h"
#include "net/wire_codec.h"

namespace wabah::load {
namespace {

// Caps one SendDue call; what is still due waits for the next call. The default window of 8 needs
// 24 actions to fill from a fresh start, since only every third one awaits an echo.
constexpr size_t kMostPerFrame = 64;
constexpr net::ViewId kLoadView = 1;
const std::string kActionName = "RPC_Load";
// A paced client that fell further behind than this starts afresh instead of bursting.
constexpr auto kMostBehind = std::chrono::milliseconds(200);

}  // namespace

void LoadCounters::Merge(const LoadCounters& other) {
  actionsSent += other.actionsSent;
  deliveries += other.deliveries;
  connectFailures += other.connectFailures;
  refusals += other.refusals;
  disconnects += other.disconnects;
  lost += other.lost;
  // Counts add up, but just one failure text survives: the first non-empty one in merge order.
  if (connectFailure.empty()) connectFailure = other.connectFailure;
  latency.Merge(other.latency);
}

// The room and the counters are held by reference and must outlive the client.
LoadClient::LoadClient(const net::WebSocketTransport::Options& transport, LoadRoom& room,
                       std::string nickname, LoadCounters& counters)
    : transport_(transport),
      room_(room),
      nickname_(std::move(nickname)),
      userKey_(net::MakeUserKey()),
      counters_(counters) {}

void LoadClient::Connect(const std::string& url) {
  stage_ = Stage::Connecting;
  transport_.Connect(url);
}

void LoadClient::Enter(Entry entry, uint8_t maxPlayers) {
  // Leaving Welcomed here keeps the owner's next setup pass from asking a second time. maxPlayers
  // matters only when creating.
  stage_ = Stage::Entering;
  if (entry == Entry::Create) {
    net::CreateRoom create{room_.name, {}};
    create.options.maxPlayers = maxPlayers;
    transport_.Send(net::EncodeFrame(create));
  } else {
    transport_.Send(net::EncodeFrame(net::JoinRoom{room_.name}));
  }
}

void LoadClient::Close() {
  // Set before the transport closes, so that OnTransportClosed can tell a requested end from a
  // dropped connection.
  closing_ = true;
  transport_.Close();
}

size_t LoadClient::Poll(bool counting) {
  counting_ = counting;
  events_ = 0;
  transport_.Poll(*this);
  return events_;
}

void LoadClient::StartTraffic(Clock::time_point start, const TrafficSettings& traffic, double phase) {
  nextSend_ = start;
  if (traffic.ratePerClient > 0) {
    // At 20 actions per second, a phase of 0.5 puts the first send 25 ms after the start.
    nextSend_ += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(phase / traffic.ratePerClient));
  }
}

net::ActionTarget LoadClient::NextTarget(const TrafficSettings& traffic) {
  static constexpr net::ActionTarget kCycle[] = {net::ActionTarget::All, net::ActionTarget::Master,
                                                 net::ActionTarget::AllViaServer};
  // Every action advances n, whatever its target. With bufferedEvery at 50, n % 50 == 16 gives
  // AllBuffered and 33 gives OthersBuffered, until the budget shared by the room's clients runs
  // out and those turns fall back to the cycle.
  const uint64_t n = sent_++;
  if (traffic.echoAll) return net::ActionTarget::AllViaServer;
  // Retained actions stay in the room's log for its whole life, so they are rare and bounded.
  const uint64_t every = traffic.bufferedEvery;
  if (every > 0 && room_.bufferedLeft > 0) {
    if (n % every == every / 3) {
      --room_.bufferedLeft;
      return net::ActionTarget::AllBuffered;
    }
    if (n % every == 2 * every / 3) {
      --room_.bufferedLeft;
      return net::ActionTarget::OthersBuffered;
    }
  }
  return kCycle[n % 3];
}

size_t LoadClient::SendDue(Clock::time_point now, const TrafficSettings& traffic) {
  if (stage_ != Stage::InRoom) return 0;
  const bool paced = traffic.ratePerClient > 0;
  // Most passes find nothing due; they cost a comparison or two.
  const bool due = paced ? nextSend_ <= now : outstanding_.size() < traffic.inFlight;
  // Entries are queued in sending order, so the front is the oldest and checking it alone is
  // enough.
  const bool overdue = !outstanding_.empty() && now - outstanding_.front().sentAt > traffic.lostAfter;
  if (!due && !overdue) return 0;
  // Has to come before the loop: at rate 0, lost echoes would otherwise keep the window full and
  // stop the client from sending.
  ExpireOutstanding(now, traffic);
  frame_.clear();
  size_t count = 0;
  const auto interval = paced ? std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(1.0 / traffic.ratePerClient))
                              : Clock::duration::zero();
  // At 20 per second, a client 150 ms behind catches up with four actions, while one 250 ms behind
  // sends a single action and drops the rest.
  if (paced && now - nextSend_ > kMostBehind) nextSend_ = now;
  while (count < kMostPerFrame) {
    if (paced ? nextSend_ > now : outstanding_.size() >= traffic.inFlight) break;
    const net::ActionTarget target = NextTarget(traffic);
    net::SendAction action{kLoadView, kActionName, target, {}};
    if (target == net::ActionTarget::AllViaServer) {
      // The id comes back in the echo and finds the send time.
      const int32_t id = nextEchoId_++;
      action.args.emplace_back(id);
      outstanding_.push_back({id, now});
    } else {
      action.args.emplace_back(static_cast<int32_t>(sent_));
    }
    net::AppendMessage(frame_, net::ClientMessage{std::move(action)});
    ++count;
    // Advances from the planned time rather than from now, so a late pass does not lower the
    // average rate.
    nextSend_ += interval;
  }
  if (count > 0) {
    transport_.Send(frame_);
    counters_.actionsSent += count;
  }
  return count;
}

void LoadClient::ExpireOutstanding(Clock::time_point now, const TrafficSettings& traffic) {
  while (!outstanding_.empty() && now - outstanding_.front().sentAt > traffic.lostAfter) {
    outstanding_.pop_front();
    ++counters_.lost;
  }
}

// The server keeps one sender's order, so echoes come back in the order they were sent: any
// outstanding action older than this one was refused or lost on the way.
void LoadClient::OnEcho(int32_t id, Clock::time_point now) {
  // With 5, 6 and 7 outstanding, an echo of 7 counts 5 and 6 as lost and times 7. Losses are
  // counted even while counting_ is off.
  while (!outstanding_.empty() && outstanding_.front().id < id) {
    outstanding_.pop_front();
    ++counters_.lost;
  }
  // An echo arriving after its entry expired finds a newer id at the front, or nothing, and is
  // ignored.
  if (outstanding_.empty() || outstanding_.front().id != id) return;
  if (counting_) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now - outstanding_.front().sentAt);
    counters_.latency.Record(static_cast<uint64_t>(micros.count()));
  }
  outstanding_.pop_front();
}

void LoadClient::OnTransportOpen() {
  ++events_;
  everOpen_ = true;
  stage_ = Stage::Greeting;
  transport_.Send(net::EncodeFrame(net::Hello{net::kProtocolVersion, userKey_, nickname_}));
}

void LoadClient::OnTransportFrame(std::string_view frame) {
  ++events_;
  std::vector<net::ServerMessage> messages;
  // A decoding error counts as one refusal, and any messages already decoded are still handled
  // below.
  if (net::DecodeServerFrame(frame, messages)) ++counters_.refusals;
  // The echo's arrival on the network thread, not this poll pass: the pass cadence is the
  // generator's own delay.
  const auto now = transport_.EventTime();
  for (const auto& message : messages) {
    if (const auto* action = std::get_if<net::ActionDelivered>(&message)) {
      if (counting_) ++counters_.deliveries;
      // Other clients number their echoes from 1 too, so only the sender tells whose id this is.
      if (action->sender == actor_ && !action->args.empty()) {
        if (const auto* id = std::get_if<int32_t>(&action->args.front())) OnEcho(*id, now);
      }
    } else if (std::holds_alternative<net::Welcome>(message)) {
      if (stage_ == Stage::Greeting) stage_ = Stage::Welcomed;
    } else if (const auto* joined = std::get_if<net::Joined>(&message)) {
      actor_ = joined->localActor;
      stage_ = Stage::InRoom;
    } else if (std::holds_alternative<net::OperationFailed>(message)) {
      ++counters_.refusals;
      // Ends sending, and fails the whole room if it is still opening. A Refused message below is
      // only counted.
      stage_ = Stage::Failed;
    } else if (std::holds_alternative<net::Refused>(message)) {
      ++counters_.refusals;
    }
  }
}

void LoadClient::OnTransportClosed(std::string_view reason) {
  ++events_;
  // Tested before closing_, so a connection that never opened counts as a connect failure even if
  // Close was called.
  if (!everOpen_) {
    ++counters_.connectFailures;
    if (counters_.connectFailure.empty()) counters_.connectFailure = reason;
  } else if (!closing_) {
    ++counters_.disconnects;
  }
  stage_ = Stage::Failed;
}

}  // namespace wabah::load
