#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "load/latency_histogram.h"
#include "net/native/web_socket_transport.h"
#include "net/wire_messages.h"

namespace wabah::load {

using Clock = std::chrono::steady_clock;

// What the clients of one worker add up; merged over all workers at the end.
struct LoadCounters {
  uint64_t actionsSent = 0;
  uint64_t deliveries = 0;
  uint64_t connectFailures = 0;
  uint64_t refusals = 0;       // refused messages and failed operations
  uint64_t disconnects = 0;    // connections that ended without being asked to
  uint64_t lost = 0;           // AllViaServer actions that never came back
  std::string connectFailure;  // why the first connection that failed to open failed
  LatencyHistogram latency;    // AllViaServer round trips, µs

  void Merge(const LoadCounters& other);
};

// How the clients send while the load is on.
struct TrafficSettings {
  double ratePerClient = 20;    // actions per second; 0: as fast as the window allows
  size_t inFlight = 8;          // AllViaServer actions outstanding per client at rate 0
  uint32_t bufferedEvery = 50;  // one action in this many is AllBuffered, another OthersBuffered
  bool echoAll = false;         // every action AllViaServer instead
  std::chrono::milliseconds lostAfter{5000};
};

// What a room's clients share: its name and how many entries its retained log may still take.
struct LoadRoom {
  std::string name;
  uint32_t bufferedLeft = 0;
};

// One connection of the load generator: says hello, creates or joins its room, then sends
// actions in every delivery group and times the round trips of its AllViaServer ones.
class LoadClient final : public net::TransportEvents {
 public:
  enum class Stage { Connecting, Greeting, Welcomed, Entering, InRoom, Failed };

  LoadClient(const net::WebSocketTransport::Options& transport, LoadRoom& room, std::string nickname,
             LoadCounters& counters);

  void Connect(const std::string& url);
  // Asks to create the room (the first client of a room) or to join it.
  enum class Entry { Create, Join };
  void Enter(Entry entry, uint8_t maxPlayers);
  // Ends the connection without counting it as a disconnect.
  void Close();

  // Handles what arrived; returns the number of events handled.
  size_t Poll(bool counting);
  // Sends the actions due at `now` as one frame; returns how many went out.
  size_t SendDue(Clock::time_point now, const TrafficSettings& traffic);
  // Starts the schedule of sends at `start`, offset by `phase`, a share of the interval, so that
  // the clients of a run do not all send at the same instant.
  void StartTraffic(Clock::time_point start, const TrafficSettings& traffic, double phase);

  Stage GetStage() const { return stage_; }

  void OnTransportOpen() override;
  void OnTransportFrame(std::string_view frame) override;
  void OnTransportClosed(std::string_view reason) override;

 private:
  struct Outstanding {
    int32_t id;
    Clock::time_point sentAt;
  };

  net::ActionTarget NextTarget(const TrafficSettings& traffic);
  void ExpireOutstanding(Clock::time_point now, const TrafficSettings& traffic);
  void OnEcho(int32_t id, Clock::time_point now);

  net::WebSocketTransport transport_;
  LoadRoom& room_;
  std::string nickname_;
  std::string userKey_;
  LoadCounters& counters_;
  Stage stage_ = Stage::Connecting;
  bool everOpen_ = false;
  bool closing_ = false;
  bool counting_ = false;
  size_t events_ = 0;
  net::ActorNumber actor_ = 0;
  uint64_t sent_ = 0;
  int32_t nextEchoId_ = 1;
  std::deque<Outstanding> outstanding_;
  Clock::time_point nextSend_{};
  std::string frame_;
};

}  // namespace wabah::load
