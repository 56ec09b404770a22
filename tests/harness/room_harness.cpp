/*
 * Drives several peers and one room service in a single process by turning the network by hand.
 * Each pump step moves traffic once and then runs a zero-time frame on every peer, so what one
 * step delivers can be handled in that step's frame. The room helpers issue a request, pump until
 * the peer's room state or its recorded event lines show the outcome, and then settle so that the
 * other peers have caught up. The recorder thus serves both the tests, which compare its lines,
 * and the helpers, which search it for failures.
 */
#include "harness/room_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "net/app_room_host.h"

namespace wabah::harness {

// ---- recorder ---------------------------------------------------------------------------------

void RoomEventRecorder::OnConnected() { lines_.push_back("connected"); }

void RoomEventRecorder::OnDisconnected(net::DisconnectCause cause) {
  lines_.push_back("disconnected " + std::string(net::DisconnectCauseName(cause)));
}

// The name is read from the client when the callback runs; before SetRoom the line is just "joined
// ".
void RoomEventRecorder::OnJoinedRoom() { lines_.push_back("joined " + (room_ ? room_->RoomName() : std::string())); }

void RoomEventRecorder::OnJoinRoomFailed(net::ErrorCode code, const std::string&) {
  lines_.push_back("join failed " + std::to_string(static_cast<int>(code)));
}

void RoomEventRecorder::OnCreateRoomFailed(net::ErrorCode code, const std::string&) {
  lines_.push_back("create failed " + std::to_string(static_cast<int>(code)));
}

void RoomEventRecorder::OnPlayerEnteredRoom(const net::Player& player) {
  lines_.push_back("entered " + std::to_string(player.actor) + " " + player.nickname);
}

void RoomEventRecorder::OnPlayerLeftRoom(const net::Player& player, bool inactive) {
  lines_.push_back("left " + std::to_string(player.actor) + (inactive ? " inactive" : ""));
}

void RoomEventRecorder::OnMasterClientSwitched(const net::Player& player) {
  lines_.push_back("master " + std::to_string(player.actor));
}

void RoomEventRecorder::OnRoomPropertiesChanged() { lines_.push_back("properties"); }

void RoomEventRecorder::OnLeftRoom() { lines_.push_back("left room"); }

// ---- peer -------------------------------------------------------------------------------------

Peer::Peer(std::string name, uint64_t seed) : name_(std::move(name)), app_(std::make_unique<platform::App>(seed)) {}

Peer::~Peer() {
  // events_ is declared after app_ and so destroyed before it; without this the client could still
  // hold a dead listener while the App is torn down.
  if (room_) room_->RemoveListener(events_);
}

const std::vector<std::string>& Peer::LogLines() const { return app_->GetLog().Lines(); }

void Peer::ClearLog() { app_->GetLog().Clear(); }

// ---- harness ----------------------------------------------------------------------------------

RoomHarness::RoomHarness(PeerSetup setup, server::CoreSettings settings)
    : setup_(std::move(setup)), network_(std::move(settings)) {}

RoomHarness::~RoomHarness() {
  // Peers first, while the network their transports point at still exists.
  peers_.clear();
}

Peer& RoomHarness::MakePeer(const std::string& name) {
  for (auto& peer : peers_) {
    if (peer->Name() == name) throw std::invalid_argument("two peers named " + name);
  }
  // Seeds follow the order of adding: the first peer gets 1, the second 2, so the same test gives
  // each peer the same seed on every run.
  auto peer = std::make_unique<Peer>(name, peers_.size() + 1);
  peer->room_ = &net::AttachRoomClient(peer->App(), network_.MakeTransport(name));
  peer->events_.SetRoom(peer->room_);
  // Listening starts before setup_ runs, so notifications raised during setup are recorded too.
  peer->room_->AddListener(peer->events_);
  // After the client exists, so that identities of a scene loaded here find it.
  if (setup_) setup_(peer->App());
  // The list owns peers through pointers, so references returned earlier stay valid when the
  // vector grows.
  peers_.push_back(std::move(peer));
  return *peers_.back();
}

Peer& RoomHarness::AddOfflinePeer(const std::string& name) { return MakePeer(name); }

Peer& RoomHarness::AddPeer(const std::string& name) {
  Peer& peer = MakePeer(name);
  peer.Room().ConnectUsingSettings({.serverUrl = "inproc://" + name, .regionHint = "", .nickname = name, .appVersion = "test"});
  // This marks the test as failed but does not stop it: the caller still gets the unconnected
  // peer.
  if (!Pump([&] { return peer.Room().IsConnected(); })) ADD_FAILURE() << name << " did not connect";
  return peer;
}

Peer& RoomHarness::Get(std::string_view name) {
  for (auto& peer : peers_) {
    if (peer->Name() == name) return *peer;
  }
  throw std::invalid_argument("no peer named " + std::string(name));
}

std::vector<Peer*> RoomHarness::Peers() {
  std::vector<Peer*> all;
  for (auto& peer : peers_) all.push_back(peer.get());
  return all;
}

void RoomHarness::FrameAll() {
  for (auto& peer : peers_) peer->App().Frame(0.0f);
}

bool RoomHarness::Pump(const std::function<bool()>& condition, int budget) {
  for (int step = 0; step < budget; ++step) {
    if (condition()) return true;
    network_.Step();
    FrameAll();
  }
  // One more check after the last step, so success on that step counts and a budget of 0 still
  // tests the condition.
  return condition();
}

bool RoomHarness::Settle(int budget) {
  // At least one step, so that what peers send from their next frame (a ping) goes out too.
  network_.Step();
  FrameAll();
  // The step above is taken off the budget: Settle(1) moves nothing more and only reports whether
  // all is quiet.
  return Pump([&] { return !network_.CanMove() && !AnyPeerWaiting(); }, budget - 1);
}

bool RoomHarness::AnyPeerWaiting() {
  return std::any_of(peers_.begin(), peers_.end(), [](const std::unique_ptr<Peer>& peer) {
    const net::RoomClient& room = peer->Room();
    // A load whose scene is not prepared waits on the peer's front end, which only a test moves.
    if (room.LoadPending()) return room.LoadProgress() >= 1.0;
    // Reached only with no load pending. Items queued behind an unprepared scene do not count as
    // waiting, or Settle would use up its budget on them.
    return room.QueuedItems() > 0;
  });
}

namespace {

// Pumps until the peer is in a room or was told that its request failed.
bool AwaitRoom(RoomHarness& harness, Peer& peer) {
  // Lines already recorded are skipped, so a failure from an earlier request does not end this
  // wait: with 3 lines seen, the search starts at index 3.
  const size_t seen = peer.Events().size();
  harness.Pump([&] {
    if (peer.Room().InRoom()) return true;
    const auto& events = peer.Events();
    return std::any_of(events.begin() + static_cast<std::ptrdiff_t>(seen), events.end(), [](const std::string& line) {
      // rfind with position 0 is a prefix test, which ignores the code or cause that follows.
      return line.rfind("join failed", 0) == 0 || line.rfind("create failed", 0) == 0 ||
             line.rfind("disconnected", 0) == 0;
    });
  });
  harness.Settle();
  return peer.Room().InRoom();
}

}  // namespace

bool RoomHarness::CreateRoom(Peer& peer, const std::string& name, const net::RoomOptions& options) {
  // A request the client refuses at once returns false here without pumping.
  return peer.Room().CreateRoom(name, options) && AwaitRoom(*this, peer);
}

bool RoomHarness::Join(Peer& peer, const std::string& name) {
  return peer.Room().JoinRoom(name) && AwaitRoom(*this, peer);
}

bool RoomHarness::Rejoin(Peer& peer, const std::string& name) {
  return peer.Room().RejoinRoom(name) && AwaitRoom(*this, peer);
}

bool RoomHarness::Leave(Peer& peer, net::RoomClient::LeaveMode mode) {
  peer.Room().LeaveRoom(mode);
  Settle();
  return !peer.Room().InRoom();
}

void RoomHarness::Drop(Peer& peer) {
  network_.Cut(peer.Name());
  Settle();
}

bool RoomHarness::Reconnect(Peer& peer) {
  if (!peer.Room().Reconnect()) return false;
  Pump([&] { return peer.Room().IsConnected(); });
  Settle();
  // Asked again after settling, so a connection lost meanwhile is reported as failure.
  return peer.Room().IsConnected();
}

void RoomHarness::AdvanceTime(std::chrono::milliseconds by, std::chrono::milliseconds step) {
  // With a zero or negative step, `by` would never shrink and the loop would not end; the whole
  // span is then taken at once.
  if (step <= std::chrono::milliseconds::zero()) step = by;
  while (by > std::chrono::milliseconds::zero()) {
    // The last slice may be shorter: 250 ms in steps of 100 runs as 100, 100 and 50, with dt 0.1,
    // 0.1 and 0.05.
    const auto now = std::min(by, step);
    by -= now;
    network_.Advance(now);
    const float dt = std::chrono::duration<float>(now).count();
    for (auto& peer : peers_) peer->App().Frame(dt);
    Settle();
  }
}

void RoomHarness::ReleaseOutbound(Peer& peer) {
  // Flushed while the hold is still on, so what waited goes ahead of anything the peer sends
  // afterwards.
  network_.FlushOutbound(peer.Name());
  network_.HoldOutbound(peer.Name(), false);
}

void RoomHarness::ReleaseInbound(Peer& peer) {
  network_.FlushInbound(peer.Name());
  network_.HoldInbound(peer.Name(), false);
}

}  // namespace wabah::harness
