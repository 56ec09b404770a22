#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "load/load_client.h"
#include "net/native/network_threads.h"

namespace wabah::load {

struct WorkerSettings {
  std::string url;
  std::shared_ptr<const net::TlsClientContext> tls;  // what wss:// connections trust
  size_t players = 6;
  size_t setupWindow = 16;  // rooms this worker opens at the same time
  Clock::time_point setupDeadline;
  uint32_t maxBufferedPerRoom = 200;
  uint32_t phaseSeed = 0;  // where in their interval the clients' sends fall, the same each run
  TrafficSettings traffic;
};

// One polling thread and the rooms it drives: it opens them, then, while the load is on,
// sends each client's actions and counts what arrives. The I/O itself runs on the shared
// network threads.
class LoadWorker {
 public:
  // Setup: open the rooms. Hold: keep them, send nothing. Load: send and count. Drain: stop
  // sending and let round trips still on the way arrive uncounted. Stop: close everything.
  enum class Phase { Setup, Hold, Load, Drain, Stop };

  LoadWorker(WorkerSettings settings, std::shared_ptr<net::NetworkThreads> threads,
             std::vector<std::string> roomNames);
  ~LoadWorker();
  LoadWorker(const LoadWorker&) = delete;
  LoadWorker& operator=(const LoadWorker&) = delete;

  void Start();
  // Load starts its sends at `at`, the same instant for every worker.
  void SetPhase(Phase phase, Clock::time_point at = Clock::now());
  // Waits for the thread to end after Phase::Stop.
  void Join();

  size_t RoomsOpened() const { return opened_.load(); }
  size_t RoomsFailed() const { return failed_.load(); }
  size_t Connections() const { return connections_.load(); }
  // Read after Join.
  const LoadCounters& Counters() const { return counters_; }

 private:
  struct Room {
    enum class State { Waiting, Opening, Open, Failed };
    LoadRoom shared;
    std::vector<std::unique_ptr<LoadClient>> clients;
    State state = State::Waiting;
  };

  void Run();
  void AdvanceSetup(Clock::time_point now);
  void Fail(Room& room);
  size_t PollAll(bool counting);

  WorkerSettings settings_;
  net::WebSocketTransport::Options transport_;  // shared by all the clients
  std::vector<std::unique_ptr<Room>> rooms_;
  LoadCounters counters_;
  std::atomic<Phase> phase_{Phase::Setup};
  std::atomic<Clock::rep> loadStart_{0};
  std::atomic<size_t> opened_{0};
  std::atomic<size_t> failed_{0};
  std::atomic<size_t> connections_{0};
  size_t opening_ = 0;
  std::thread thread_;
};

}  // namespace wabah::load
