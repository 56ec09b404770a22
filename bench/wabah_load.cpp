// wabah-load: opens many rooms of native clients against a running wabah-server on this
// machine, sends actions in every delivery group and reports deliveries per second, the round
// trip of AllViaServer actions and the server's memory (and CPU time, given its process id).
// Progress goes to standard error; the last line of standard output is one JSON object.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/usable_cores.h"
#include "load/load_client.h"
#include "load/load_worker.h"
#include "load/server_probe.h"
#include "net/native/network_threads.h"
#include "net/native/tls_client_context.h"

namespace {

using namespace wabah::load;
using Json = nlohmann::ordered_json;
using Phase = LoadWorker::Phase;

// Settings of one run, filled from the command line. Zero in threads, ioThreads and serverPid, and
// an empty metricsUrl, mean "not given"; main derives the thread counts and the metrics address
// itself. setupWindow is for the whole run and is divided among the workers.
struct Options {
  std::string server = "ws://127.0.0.1:8080/ws";
  std::string metricsUrl;
  std::string caFile;
  size_t rooms = 10;
  size_t players = 6;
  double rate = 20;
  double seconds = 10;
  unsigned threads = 0;
  unsigned ioThreads = 0;
  size_t inFlight = 8;
  uint32_t maxBuffered = 200;
  uint32_t bufferedEvery = 50;
  bool echoAll = false;
  bool idle = false;
  double holdSeconds = 10;
  double setupSeconds = 60;
  size_t setupWindow = 128;
  int64_t drainMs = 500;
  int64_t lostAfterMs = 5000;
  std::string roomPrefix = "load";
  int serverPid = 0;
};

// Eight hexadecimal digits, padded with zeros, plus the terminator fill the nine characters. The
// random tag keeps the rooms of a run apart from those of other runs on the same server.
std::string RunTag() {
  std::random_device source;
  char tag[9];
  std::snprintf(tag, sizeof(tag), "%08x", static_cast<unsigned>(source()));
  return tag;
}

// A reading that failed appears as null in the JSON, so it cannot be mistaken for a measured 0.
Json OrNull(const std::optional<uint64_t>& value) { return value ? Json(*value) : Json(nullptr); }

// Blocks the main thread until each room has either opened or failed, then hands both totals to
// `done`. It has no timeout of its own: it relies on the workers counting rooms as failed once the
// setup deadline has passed.
template <class Done>
void ReportSetup(std::vector<std::unique_ptr<LoadWorker>>& workers, size_t rooms, Done done) {
  auto nextReport = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    size_t opened = 0, failed = 0;
    for (auto& worker : workers) {
      opened += worker->RoomsOpened();
      failed += worker->RoomsFailed();
    }
    const bool finished = opened + failed >= rooms;
    // The final state is printed even if the second is not over, so a quick setup still leaves one
    // progress line.
    if (finished || std::chrono::steady_clock::now() >= nextReport) {
      std::cerr << "opened " << opened << "/" << rooms << " rooms";
      if (failed > 0) std::cerr << " (" << failed << " failed)";
      std::cerr << std::endl;
      // Steps from the planned time and not from now, so the delay of one report does not push
      // back those after it.
      nextReport += std::chrono::seconds(1);
    }
    if (finished) return done(opened, failed);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

// Checks the addresses, opens the rooms, then holds or loads them, and prints the result. Bad
// addresses or certificates exit with 2 before any client is started.
int main(int argc, char** argv) {
  Options options;
  CLI::App app{"wabah-load: load generator for a wabah-server on this machine"};
  app.add_option("--server", options.server,
                 "Room service address (loopback only), ws://HOST:PORT/ws or wss://HOST:PORT/ws")
      ->capture_default_str();
  // No default is shown in the help, since it follows from --server and is worked out after
  // parsing.
  app.add_option(
      "--metrics-url", options.metricsUrl,
      "Where the server's metrics are read, http:// or https:// (default: /metrics on the server's "
      "host and port)");
  app.add_option("--ca-file", options.caFile,
                 "CA certificates (PEM) trusted besides the system's store, for wss:// and https://");
  app.add_option("--server-pid", options.serverPid, "Process id of the server, to report its CPU time");
  app.add_option("--rooms", options.rooms, "Rooms to open")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  app.add_option("--players", options.players, "Clients in each room")
      ->capture_default_str()
      ->check(CLI::Range(1, 255));
  app.add_option("--rate", options.rate,
                 "Actions per second of each client; 0: as fast as the server takes them")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 1e6));
  app.add_option("--seconds", options.seconds, "Length of the measured load; 0: idle mode")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 86400.0));
  app.add_option("--threads", options.threads,
                 "Polling worker threads (default: half the cores this process may run on, at least 2)")
      ->check(CLI::Range(1u, 256u));
  // Unlike --threads, 0 is accepted here and has the same effect as leaving the option out.
  app.add_option(
         "--io-threads", options.ioThreads,
         "Network threads shared by all clients, which read and write every frame (default: the cores "
         "left to this process after the polling threads, at least 2)")
      ->check(CLI::Range(0u, 256u));
  app.add_option("--in-flight", options.inFlight,
                 "AllViaServer actions one client keeps outstanding at rate 0")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{100000}));
  app.add_option("--max-buffered", options.maxBuffered,
                 "Retained (AllBuffered, OthersBuffered) actions per room at most")
      ->capture_default_str();
  app.add_option("--buffered-every", options.bufferedEvery,
                 "One action in this many is AllBuffered and one OthersBuffered; 0: none")
      ->capture_default_str();
  app.add_flag("--echo-all", options.echoAll,
               "Every action goes to the whole room through the server, the sender included (and none is "
               "retained), instead of a mix of every delivery group");
  app.add_flag("--idle", options.idle,
               "Only open the rooms and hold them, to measure memory per idle connection");
  app.add_option("--hold-seconds", options.holdSeconds, "How long idle mode holds the rooms")
      ->capture_default_str();
  app.add_option("--setup-seconds", options.setupSeconds, "Rooms not open by then count as failed")
      ->capture_default_str();
  app.add_option("--setup-window", options.setupWindow, "Rooms being opened at the same time")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{1000000}));
  app.add_option("--drain-ms", options.drainMs,
                 "After the load, how long round trips on the way are awaited (uncounted)")
      ->capture_default_str();
  app.add_option("--lost-after-ms", options.lostAfterMs,
                 "An AllViaServer action not back by then counts as lost")
      ->capture_default_str();
  app.add_option("--room-prefix", options.roomPrefix, "Start of the room names (a random tag follows)")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  // --seconds 0 selects idle mode just as --idle does, so the load branch below has a length above
  // zero.
  const bool idle = options.idle || options.seconds == 0;

  if (!ServerProbe::ParseLoopback(options.server)) {
    std::cerr << "wabah-load: " << options.server
              << " is not a ws:// or wss:// address on this machine; only loopback is allowed\n";
    return 2;
  }
  std::string tlsError;
  const auto tls = wabah::net::TlsClientContext::Make(options.caFile, tlsError);
  if (!tls) {
    std::cerr << "wabah-load: " << tlsError << "\n";
    return 2;
  }
  auto metricsAddress = *ServerProbe::ParseLoopback(options.server);
  metricsAddress.path = "/metrics";
  if (!options.metricsUrl.empty()) {
    auto parsed = ServerProbe::ParseLoopback(options.metricsUrl);
    if (!parsed) {
      std::cerr << "wabah-load: " << options.metricsUrl
                << " is not an http:// or https:// address on this machine\n";
      return 2;
    }
    // A given metrics address replaces the derived one entirely, its path included.
    metricsAddress = *parsed;
  }
  const ServerProbe probe(metricsAddress, tls, options.serverPid);
  // Read before any client connects, as the baseline for memory per connection. A failure here is
  // a warning; the run goes on and reports null.
  const auto rssBefore = probe.ResidentBytes();
  if (!rssBefore) std::cerr << "wabah-load: cannot read the server's resident memory from its metrics\n";

  // Pollers and network threads share the cores this process may run on (taskset narrows them):
  // more threads than cores would only preempt each other and add their stalls to the figures.
  const unsigned cores = wabah::UsableCores();
  // With 8 cores this gives 4 polling and 4 network threads; with 3 cores it gives 2 and 2, as the
  // minimum wins over the split.
  if (options.threads == 0) options.threads = std::max(2u, cores / 2);
  // The comparison keeps the unsigned subtraction from wrapping when --threads is at or above the
  // number of cores: 8 threads on 8 cores leave 0, which becomes 2.
  if (options.ioThreads == 0)
    options.ioThreads = std::max(2u, cores > options.threads ? cores - options.threads : 0);
  std::cerr << "polling threads " << options.threads << ", network threads " << options.ioThreads
            << std::endl;
  auto threads = std::make_shared<wabah::net::NetworkThreads>(options.ioThreads);
  const auto setupStart = Clock::now();
  WorkerSettings settings;
  settings.url = options.server;
  settings.tls = tls;
  settings.players = options.players;
  // A window of 128 over 4 workers is 32 rooms each. With more workers than the window the
  // division gives 0, and the minimum of 1 lets each of them still make progress.
  settings.setupWindow = std::max<size_t>(1, options.setupWindow / options.threads);
  // One deadline for all workers, counted from setupStart. The cast is needed because seconds held
  // as a double do not convert implicitly to the clock's whole ticks.
  settings.setupDeadline = setupStart + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(options.setupSeconds));
  settings.maxBufferedPerRoom = options.maxBuffered;
  settings.traffic.ratePerClient = options.rate;
  settings.traffic.inFlight = options.inFlight;
  settings.traffic.bufferedEvery = options.bufferedEvery;
  settings.traffic.echoAll = options.echoAll;
  settings.traffic.lostAfter = std::chrono::milliseconds(options.lostAfterMs);

  // Rooms are dealt out to the workers in turn, all clients of a room on the same worker.
  const std::string tag = options.roomPrefix + "-" + RunTag() + "-";
  // 10 rooms over 4 workers are shared as 3, 3, 2 and 2. With fewer rooms than workers, the last
  // lists stay empty and their workers are created all the same.
  std::vector<std::vector<std::string>> names(options.threads);
  for (size_t r = 0; r < options.rooms; ++r) names[r % options.threads].push_back(tag + std::to_string(r));
  std::vector<std::unique_ptr<LoadWorker>> workers;
  for (auto& share : names) {
    // The size is read before the new worker is added, so the seeds are 0, 1, 2 and so on,
    // different for each worker.
    settings.phaseSeed = static_cast<uint32_t>(workers.size());
    workers.push_back(std::make_unique<LoadWorker>(settings, threads, std::move(share)));
  }
  for (auto& worker : workers) worker->Start();

  size_t opened = 0, failed = 0;
  // Returns once all rooms are settled, so opened and failed are final from here on.
  ReportSetup(workers, options.rooms, [&](size_t o, size_t f) { opened = o, failed = f; });
  const double setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
  for (auto& worker : workers) worker->SetPhase(Phase::Hold);
  size_t connections = 0;
  for (auto& worker : workers) connections += worker->Connections();

  Json result;
  result["mode"] = idle ? "idle" : "load";
  result["rooms"] = options.rooms;
  result["polling_threads"] = options.threads;
  result["network_threads"] = options.ioThreads;
  result["players"] = options.players;
  result["rooms_opened"] = opened;
  result["rooms_failed"] = failed;
  result["connections"] = connections;
  result["setup_seconds"] = setupSeconds;

  double measured = 0;
  std::optional<uint64_t> cpuBefore, cpuAfter, rssOpened;
  // With nothing opened both measurements are skipped, but the workers are still stopped and
  // joined and the JSON is still printed.
  if (opened == 0) {
    std::cerr << "wabah-load: no room could be opened\n";
  } else if (idle) {
    // Read before the hold, so that comparing it with the reading after the hold shows whether
    // memory moves while the connections sit idle.
    rssOpened = probe.ResidentBytes();
    std::this_thread::sleep_for(std::chrono::duration<double>(options.holdSeconds));
  } else {
    cpuBefore = probe.CpuTicks();
    // The start lies 20 ms ahead to give the loop below time to tell all workers, so that they can
    // begin at a common moment.
    const auto start = Clock::now() + std::chrono::milliseconds(20);
    for (auto& worker : workers) worker->SetPhase(Phase::Load, start);
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds)));
    for (auto& worker : workers) worker->SetPhase(Phase::Drain);
    // The time that really passed, not options.seconds: the sleep may overrun, and the rates
    // divide by this value.
    measured = std::chrono::duration<double>(Clock::now() - start).count();
    // Taken before the drain pause, so that the CPU time covers about the same span as the counted
    // load.
    cpuAfter = probe.CpuTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(options.drainMs));
  }
  // Read before Stop, while the clients have not yet been told to finish; later the figure could
  // miss the memory of their connections.
  const auto rssAfter = probe.ResidentBytes();
  // All workers are told to stop before the first Join, so they wind down side by side instead of
  // one after another.
  for (auto& worker : workers) worker->SetPhase(Phase::Stop);
  LoadCounters total;
  for (auto& worker : workers) {
    // Counters are merged after the worker's thread has ended, when it can no longer change them.
    worker->Join();
    total.Merge(worker->Counters());
  }

  if (!total.connectFailure.empty()) std::cerr << "wabah-load: a connection failed: " << total.connectFailure << "\n";
  if (!idle) {
    result["rate"] = options.rate;
    result["seconds"] = measured;
    result["actions_sent"] = total.actionsSent;
    result["deliveries"] = total.deliveries;
    // measured stays 0 when no room opened; the check then reports 0 instead of dividing by zero.
    result["deliveries_per_second"] = measured > 0 ? static_cast<double>(total.deliveries) / measured : 0.0;
    result["actions_per_second"] = measured > 0 ? static_cast<double>(total.actionsSent) / measured : 0.0;
    result["round_trips"] = total.latency.Count();
    // The percentiles come from the latencies of all workers merged together; averaging each
    // worker's own percentile would give a different figure.
    result["p50_us"] = total.latency.Percentile(0.50);
    result["p99_us"] = total.latency.Percentile(0.99);
    result["max_us"] = total.latency.Max();
  }
  result["server_rss_before_bytes"] = OrNull(rssBefore);
  if (idle) result["server_rss_opened_bytes"] = OrNull(rssOpened);
  result["server_rss_after_bytes"] = OrNull(rssAfter);
  // Both readings become double before the subtraction, since unsigned values would wrap if the
  // server's memory had shrunk. Growth from 100 MB to 160 MB over 6,000 connections gives 10,000
  // bytes each.
  if (idle && rssBefore && rssAfter && connections > 0) {
    result["rss_per_connection_bytes"] =
        (static_cast<double>(*rssAfter) - static_cast<double>(*rssBefore)) / static_cast<double>(connections);
  }
  // Needs both readings, so these fields are absent in idle mode and when no process id was given.
  // 250 ticks at 100 per second are 2.5 seconds, or 2.5 microseconds for each of a million
  // deliveries.
  if (cpuBefore && cpuAfter) {
    const double cpuSeconds = static_cast<double>(*cpuAfter - *cpuBefore) / ServerProbe::TicksPerSecond();
    result["server_cpu_seconds"] = cpuSeconds;
    result["server_cpu_us_per_delivery"] =
        total.deliveries > 0 ? cpuSeconds * 1e6 / static_cast<double>(total.deliveries) : 0.0;
  }
  // Lost actions are not part of this sum; they have their own field below.
  result["errors"] = total.connectFailures + total.refusals + total.disconnects;
  result["connect_failures"] = total.connectFailures;
  result["refusals"] = total.refusals;
  result["disconnects"] = total.disconnects;
  result["lost"] = total.lost;
  std::cout << result.dump() << std::endl;
  // A run in which some rooms failed still exits with 0; callers have to look at rooms_failed and
  // errors.
  return opened == 0 ? 1 : 0;
}
