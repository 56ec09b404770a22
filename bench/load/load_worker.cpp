#include "load/load_worker.h"

#include <algorithm>
#include <random>
#include <utility>

namespace wabah::load {
namespace {

constexpr auto kIdleSleep = std::chrono::milliseconds(1);
// At a paced rate, passes over the clients are at least this far apart: each pass costs a check
// of every client, and on a large load shorter passes take the cores the server is measured on.
// A send is at most one pass behind its schedule; its round trip is timed from when it is sent
// and ends with the echo's arrival on the network thread, so the pass length is not in it.
constexpr auto kPacedPass = std::chrono::milliseconds(1);
// At rate 0 a pass with nothing to do only means every window is full and the echoes are on
// their way: they come back within a fraction of a millisecond on loopback.
constexpr auto kSaturatedSleep = std::chrono::microseconds(50);

}  // namespace

LoadWorker::LoadWorker(WorkerSettings settings, std::shared_ptr<net::NetworkThreads> threads,
                       std::vector<std::string> roomNames)
    : settings_(std::move(settings)), transport_{.threads = std::move(threads), .tls = settings_.tls} {
  for (auto& name : roomNames) {
    auto room = std::make_unique<Room>();
    room->shared.name = std::move(name);
    room->shared.bufferedLeft = settings_.maxBufferedPerRoom;
    rooms_.push_back(std::move(room));
  }
}

LoadWorker::~LoadWorker() {
  SetPhase(Phase::Stop);
  Join();
}

void LoadWorker::Start() {
  thread_ = std::thread([this] { Run(); });
}

void LoadWorker::SetPhase(Phase phase, Clock::time_point at) {
  loadStart_.store(at.time_since_epoch().count());
  phase_.store(phase);
}

void LoadWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void LoadWorker::Fail(Room& room) {
  for (auto& client : room.clients) client->Close();
  room.state = Room::State::Failed;
  ++failed_;
}

void LoadWorker::AdvanceSetup(Clock::time_point now) {
  const bool late = now >= settings_.setupDeadline;
  for (auto& owned : rooms_) {
    Room& room = *owned;
    if (room.state == Room::State::Waiting) {
      if (late) {
        room.state = Room::State::Failed;
        ++failed_;
        continue;
      }
      if (opening_ >= settings_.setupWindow) continue;
      ++opening_;
      room.state = Room::State::Opening;
      for (size_t i = 0; i < settings_.players; ++i) {
        room.clients.push_back(
            std::make_unique<LoadClient>(transport_, room.shared, "load" + std::to_string(i + 1), counters_));
        room.clients.back()->Connect(settings_.url);
      }
      continue;
    }
    if (room.state != Room::State::Opening) continue;

    using Stage = LoadClient::Stage;
    LoadClient& creator = *room.clients.front();
    bool anyFailed = late;
    size_t inRoom = 0;
    for (auto& client : room.clients) {
      const Stage stage = client->GetStage();
      anyFailed = anyFailed || stage == Stage::Failed;
      if (stage == Stage::InRoom) ++inRoom;
      // The creator makes the room; the others wait for it before they join.
      if (stage == Stage::Welcomed) {
        if (client.get() == &creator) {
          client->Enter(LoadClient::Entry::Create, static_cast<uint8_t>(settings_.players));
        } else if (creator.GetStage() == Stage::InRoom) {
          client->Enter(LoadClient::Entry::Join, 0);
        }
      }
    }
    if (anyFailed) {
      --opening_;
      Fail(room);
    } else if (inRoom == room.clients.size()) {
      --opening_;
      room.state = Room::State::Open;
      connections_ += inRoom;
      ++opened_;
    }
  }
}

size_t LoadWorker::PollAll(bool counting) {
  size_t events = 0;
  for (auto& room : rooms_) {
    if (room->state != Room::State::Opening && room->state != Room::State::Open) continue;
    for (auto& client : room->clients) events += client->Poll(counting);
  }
  return events;
}

void LoadWorker::Run() {
  const TrafficSettings& traffic = settings_.traffic;
  bool trafficStarted = false;
  for (;;) {
    const Phase phase = phase_.load();
    if (phase == Phase::Stop) break;
    const auto passStart = Clock::now();
    size_t work = PollAll(phase == Phase::Load);
    if (phase != Phase::Load) {
      if (phase == Phase::Setup) AdvanceSetup(passStart);
      if (work == 0) std::this_thread::sleep_for(kIdleSleep);
      continue;
    }

    if (!trafficStarted) {
      trafficStarted = true;
      const Clock::time_point start{Clock::duration(loadStart_.load())};
      // Each client starts at its own random point of its interval, as independent players
      // would. Spread in the order they connected, the clients of one room, and those of one
      // server thread, would all send within a short part of every interval.
      std::mt19937 random(settings_.phaseSeed);
      std::uniform_real_distribution<double> phase(0.0, 1.0);
      for (auto& room : rooms_) {
        if (room->state != Room::State::Open) continue;
        for (auto& client : room->clients) client->StartTraffic(start, traffic, phase(random));
      }
    }
    const auto now = Clock::now();
    for (auto& room : rooms_) {
      if (room->state != Room::State::Open) continue;
      for (auto& client : room->clients) work += client->SendDue(now, traffic);
    }
    if (traffic.ratePerClient > 0) {
      std::this_thread::sleep_until(passStart + kPacedPass);
    } else if (work == 0) {
      std::this_thread::sleep_for(kSaturatedSleep);
    }
  }
  // Cutting the connections is enough: the server sees them drop.
  for (auto& room : rooms_) room->clients.clear();
}

}  // namespace wabah::load
