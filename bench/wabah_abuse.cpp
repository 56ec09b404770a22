// wabah-abuse: figures of a running wabah-server under two of the abuses its limits answer.
//   parking: clients fill rooms' retained logs with 7 KB actions and leave; the server's
//            memory and the bytes it keeps, before and after.
//   join:    a room's log is filled up to its budget; a joiner joins and the time until it has
//            caught up is measured, with the bytes it received.
// Prints one JSON line. Run by hand against a server started for it, for example
//   build/native/wabah-server --port 9000 &
//   build/native/wabah-abuse --server ws://127.0.0.1:9000/ws

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "load/server_probe.h"
#include "net/native/web_socket_transport.h"
#include "net/user_key.h"
#include "net/wire_codec.h"

namespace {

using namespace wabah;
using Clock = std::chrono::steady_clock;

// One protocol-level client that counts what it receives.
class Peer final : public net::TransportEvents {
 public:
  // The network threads are shared: main hands the same two-thread pool to the parking clients,
  // the master and the joiner.
  explicit Peer(std::shared_ptr<net::NetworkThreads> threads)
      : transport_(net::WebSocketTransport::Options{.threads = std::move(threads)}) {}

  // Connects, says Hello and waits for the Welcome. Each of the two waits has PumpUntil's default
  // of 60 seconds, and false covers a timeout as well as a closed connection.
  bool Greet(const std::string& url) {
    transport_.Connect(url);
    // A close also satisfies this wait, so that a refused connection returns at once instead of
    // after 60 seconds; open_ is then tested to tell the two outcomes apart.
    if (!PumpUntil([&] { return open_ || closed_; }) || !open_) return false;
    Send(net::Hello{net::kProtocolVersion, net::MakeUserKey(), "abuse"});
    return PumpUntil([&] { return welcomed_; });
  }

  void Send(const net::ClientMessage& message) { transport_.Send(net::EncodeFrame(message)); }
  // Takes bytes that are already encoded, which lets Fill encode its action once and send copies
  // of it.
  void SendFrame(std::string frame) { transport_.Send(std::move(frame)); }

  // Drives the connection from the calling thread: Poll is given this peer as the receiver of
  // events, and the flags and counters that `done` reads change in those callbacks. `done` is
  // tested before the deadline and closed_, so a condition met by the last frames before a close
  // still returns true.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      transport_.Poll(*this);
      if (done()) return true;
      if (Clock::now() > deadline || closed_) return false;
      // The short wait keeps the loop from spinning, and still lets the deadline be checked when
      // nothing arrives.
      transport_.WaitForEvents(std::chrono::milliseconds(2));
    }
  }

  void OnTransportOpen() override { open_ = true; }
  void OnTransportClosed(std::string_view) override { closed_ = true; }
  // One frame can hold several messages, so bytes grows once per frame and the other counters once
  // per message. The flags are not reset, so a Peer can wait for one join and one leave in its
  // life.
  void OnTransportFrame(std::string_view frame) override {
    bytes += frame.size();
    std::vector<net::ServerMessage> messages;
    net::DecodeServerFrame(frame, messages);
    for (const auto& message : messages) {
      if (std::holds_alternative<net::Welcome>(message)) welcomed_ = true;
      if (std::holds_alternative<net::Joined>(message)) joined = true;
      if (std::holds_alternative<net::LeftRoom>(message)) left = true;
      if (std::holds_alternative<net::CaughtUp>(message)) caughtUp = true;
      // Sequenced counts as the server's acceptance of an action; together with refusals it tells
      // Fill how many of its actions have been answered.
      if (std::holds_alternative<net::Sequenced>(message)) ++sequenced;
      if (const auto* refused = std::get_if<net::Refused>(&message)) {
        ++refusals;
        // A refusal for lack of room adds to both refusals and full; one with another code adds to
        // refusals alone.
        if (refused->code == net::ErrorCode::ServerMemoryFull || refused->code == net::ErrorCode::RetainedLogFull) ++full;
      }
      if (const auto* action = std::get_if<net::ActionDelivered>(&message); action && action->replayed) ++replayed;
    }
  }

  bool Closed() const { return closed_; }

  // Running totals over the peer's life. Fill and main note a value beforehand and work with the
  // difference.
  uint64_t bytes = 0, sequenced = 0, refusals = 0, full = 0, replayed = 0;
  bool joined = false, left = false, caughtUp = false;

 private:
  net::WebSocketTransport transport_;
  bool open_ = false, closed_ = false, welcomed_ = false;
};

// Sends `count` buffered 7 KB actions, a window at a time, until all are answered.
void Fill(Peer& peer, uint64_t count) {
  // Seven strings of 1,000 characters make 7,000 bytes of arguments, plus the name and the
  // encoding around them.
  const std::string frame = net::EncodeFrame(net::ClientMessage{net::SendAction{
      1, "RPC_Note", net::ActionTarget::AllBuffered, net::ActionArgs(7, std::string(1000, 'x'))}});
  // Earlier calls have left their answers in the counters. With 200 answered before and 200 sent
  // now, the wait below ends at 400.
  const uint64_t answeredBefore = peer.sequenced + peer.refusals;
  uint64_t sent = 0;
  while (sent < count && !peer.Closed()) {
    // The window bounds what is unanswered at one time: a count of 450 goes out as 200, 200 and
    // 50.
    const uint64_t window = std::min<uint64_t>(200, count - sent);
    for (uint64_t i = 0; i < window; ++i) peer.SendFrame(frame);
    sent += window;
    // The result is not looked at: after a timeout the next window goes out, while a closed
    // connection ends the loop.
    peer.PumpUntil([&] { return peer.sequenced + peer.refusals >= answeredBefore + sent; });
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string server = "ws://127.0.0.1:8080/ws";
  int clients = 12;
  uint64_t actions = 5000;
  uint64_t logActions = 100000;
  CLI::App app{"wabah-abuse: memory parked in logs, and a join into a full log, against a running wabah-server"};
  app.add_option("--server", server, "Room service address on this machine")->capture_default_str();
  app.add_option("--clients", clients, "Clients that park actions in rooms they leave")->capture_default_str();
  app.add_option("--actions", actions, "Buffered 7 KB actions each parking client sends")->capture_default_str();
  app.add_option("--log-actions", logActions,
                 "Buffered 7 KB actions put into the joined room's log at most (it stops at the first refusal)")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  const auto address = load::ServerProbe::ParseLoopback(server);
  if (!address || address->tls) {
    std::cerr << "wabah-abuse: --server must be a ws:// address on this machine\n";
    return 1;
  }
  // tls keeps its default of false, so the probe needs no context, and process id 0 means that no
  // CPU time is read.
  const load::ServerProbe probe(load::LoopbackAddress{address->host, address->port, "/metrics"}, nullptr, 0);
  auto threads = std::make_shared<net::NetworkThreads>(2);
  // The process id keeps room names of separate runs apart, for example park4711-0 and log4711 for
  // process 4711.
  const std::string tag = std::to_string(getpid());

  // Parking.
  const uint64_t residentBefore = probe.ResidentBytes().value_or(0);
  uint64_t parkRefused = 0;
  const auto parkStart = Clock::now();
  // Clients run one after another, and each Peer is destroyed at the end of its turn. What the
  // server holds afterwards therefore comes from the rooms left behind rather than from open
  // parking connections.
  for (int c = 0; c < clients; ++c) {
    Peer peer(threads);
    if (!peer.Greet(server)) return std::cerr << "wabah-abuse: cannot connect\n", 1;
    net::CreateRoom create{"park" + tag + "-" + std::to_string(c), {}};
    // Ten minutes. The readings after the loop count on the emptied rooms still being there, so
    // the loop has to fit well within this time.
    create.options.emptyTtlMs = 600000;
    peer.Send(create);
    if (!peer.PumpUntil([&] { return peer.joined; })) return std::cerr << "wabah-abuse: cannot create\n", 1;
    Fill(peer, actions);
    parkRefused += peer.full;
    peer.Send(net::LeaveRoom{});
    // Waits for the answer before the Peer goes out of scope, so that the room is left by request
    // and not through a lost connection.
    peer.PumpUntil([&] { return peer.left; });
  }
  const double parkSeconds = std::chrono::duration<double>(Clock::now() - parkStart).count();
  const uint64_t residentAfter = probe.ResidentBytes().value_or(0);
  const uint64_t kept = probe.Sample("wabah_kept_bytes").value_or(0);

  // A join into a room whose log is as full as the server lets it be.
  Peer master(threads);
  if (!master.Greet(server)) return 1;
  net::CreateRoom create{"log" + tag, {}};
  create.options.emptyTtlMs = 60000;
  master.Send(create);
  if (!master.PumpUntil([&] { return master.joined; })) return 1;
  uint64_t logged = 0;
  // The conditions are tested between windows of 200, so the rest of a window is still sent after
  // its first full refusal. If 150 of 200 are sequenced and 50 refused as full, logged grows by
  // 150 and the loop ends.
  while (logged < logActions && master.full == 0 && !master.Closed()) {
    const uint64_t before = master.sequenced;
    Fill(master, std::min<uint64_t>(200, logActions - logged));
    logged += master.sequenced - before;
  }
  Peer joiner(threads);
  if (!joiner.Greet(server)) return 1;
  // What the greeting cost is subtracted from the total below, so that the reported bytes belong
  // to the join.
  const uint64_t greetedBytes = joiner.bytes;
  const auto joinStart = Clock::now();
  joiner.Send(net::JoinRoom{"log" + tag});
  // Twice the default timeout, because the replay can be large: 100,000 actions of 7,000 argument
  // bytes are 700 MB.
  const bool caughtUp = joiner.PumpUntil([&] { return joiner.caughtUp; }, std::chrono::seconds(120));
  const double joinSeconds = std::chrono::duration<double>(Clock::now() - joinStart).count();

  // The casts match %llu on platforms where uint64_t is unsigned long.
  std::printf(
      "{\"parking\":{\"clients\":%d,\"actionsEach\":%llu,\"refusedAsFull\":%llu,\"seconds\":%.2f,"
      "\"residentBefore\":%llu,\"residentAfter\":%llu,\"keptBytes\":%llu},"
      "\"join\":{\"logActions\":%llu,\"caughtUp\":%s,\"dropped\":%s,\"replayed\":%llu,\"bytes\":%llu,\"seconds\":%.3f}}\n",
      clients, static_cast<unsigned long long>(actions), static_cast<unsigned long long>(parkRefused), parkSeconds,
      static_cast<unsigned long long>(residentBefore), static_cast<unsigned long long>(residentAfter),
      static_cast<unsigned long long>(kept), static_cast<unsigned long long>(logged), caughtUp ? "true" : "false",
      joiner.Closed() ? "true" : "false", static_cast<unsigned long long>(joiner.replayed),
      static_cast<unsigned long long>(joiner.bytes - greetedBytes), joinSeconds);
  // A joiner that did not catch up gives 2, so a script can tell it from the setup failures, which
  // give 1; the JSON line is printed in both outcomes of the join.
  return caughtUp ? 0 : 2;
}
