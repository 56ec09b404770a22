#pragma once

// Runs the room service core and several full peers (Apps) in one process for multi-peer tests.
//
//   RoomHarness harness([](platform::App& app) { /* register scenes and prefabs */ });
//   Peer& ana = harness.AddPeer("Ana");            // connected and welcomed
//   ASSERT_TRUE(harness.CreateRoom(ana, "R"));
//   Peer& budi = harness.AddPeer("Budi");
//   ASSERT_TRUE(harness.Join(budi, "R"));
//   ...
//   harness.Settle();                              // until nothing can move any more
//
// Delivery runs only inside Pump / Settle / the helpers; between them a test may hold back a
// peer's traffic in either direction and release it in the order it wants. Frames run with
// dt = 0, so time only moves through AdvanceTime.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness/in_process_network.h"
#include "net/room_client.h"
#include "platform/app.h"

namespace wabah::harness {

// Writes every room notification a peer gets as one line, to compare whole sequences:
// "connected", "disconnected ConnectionLost", "joined R", "join failed 21", "create failed 20",
// "entered 2 Budi", "left 2 inactive" / "left 2", "master 2", "properties", "left room".
class RoomEventRecorder final : public net::RoomListener {
 public:
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

  void OnConnected() override;
  void OnDisconnected(net::DisconnectCause cause) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnCreateRoomFailed(net::ErrorCode code, const std::string& message) override;
  void OnPlayerEnteredRoom(const net::Player& player) override;
  void OnPlayerLeftRoom(const net::Player& player, bool inactive) override;
  void OnMasterClientSwitched(const net::Player& player) override;
  void OnRoomPropertiesChanged() override;
  void OnLeftRoom() override;

  void SetRoom(const net::RoomClient* room) { room_ = room; }

 private:
  const net::RoomClient* room_ = nullptr;
  std::vector<std::string> lines_;
};

// One peer of the harness: its App, its room client and what it was told.
class Peer {
 public:
  Peer(std::string name, uint64_t seed);
  ~Peer();

  const std::string& Name() const { return name_; }
  platform::App& App() { return *app_; }
  net::RoomClient& Room() { return *room_; }
  // Room notifications, one line each (see RoomEventRecorder).
  const std::vector<std::string>& Events() const { return events_.Lines(); }
  void ClearEvents() { events_.Clear(); }
  // The App's diagnostic log.
  const std::vector<std::string>& LogLines() const;
  void ClearLog();

 private:
  friend class RoomHarness;
  std::string name_;
  std::unique_ptr<platform::App> app_;
  net::RoomClient* room_ = nullptr;
  RoomEventRecorder events_;
};

class RoomHarness {
 public:
  // Builds what every peer needs (scenes, prefabs, a first scene load) into a fresh App whose
  // room client exists but has not connected.
  using PeerSetup = std::function<void(platform::App&)>;
  static constexpr int kDefaultBudget = 2000;

  explicit RoomHarness(PeerSetup setup = {}, server::CoreSettings settings = {});
  ~RoomHarness();
  RoomHarness(const RoomHarness&) = delete;
  RoomHarness& operator=(const RoomHarness&) = delete;

  // A new peer with nickname `name`, connected and welcomed (a test failure otherwise).
  Peer& AddPeer(const std::string& name);
  // A new peer that has not connected yet.
  Peer& AddOfflinePeer(const std::string& name);
  Peer& Get(std::string_view name);
  // Every peer, in the order they were added.
  std::vector<Peer*> Peers();

  // Moves traffic and runs one frame on every peer per step, until `condition` holds (checked
  // before each step) or `budget` steps have run. Returns whether it held.
  bool Pump(const std::function<bool()>& condition, int budget = kDefaultBudget);
  // Runs at least one step, then pumps until nothing can move (held traffic stays held) and no
  // peer has a scene load or received items waiting for a later frame (a load that waits for the
  // peer's scene preparation stays waiting). False when the budget ran out first.
  bool Settle(int budget = kDefaultBudget);
  // One frame on every peer without moving traffic.
  void FrameAll();

  // Room operations that pump until the outcome is known and then settle, so every peer has
  // seen the consequences. Each returns whether the peer ended up in the room.
  [[nodiscard]] bool CreateRoom(Peer& peer, const std::string& name, const net::RoomOptions& options = {});
  [[nodiscard]] bool Join(Peer& peer, const std::string& name);
  [[nodiscard]] bool Rejoin(Peer& peer, const std::string& name);
  // Leaves and settles; true when the peer is out of the room.
  bool Leave(Peer& peer, net::RoomClient::LeaveMode mode = net::RoomClient::LeaveMode::ForGood);
  // The peer's connection is lost (no goodbye); settles.
  void Drop(Peer& peer);
  // Reconnects the peer (same key) and pumps until it is welcomed.
  [[nodiscard]] bool Reconnect(Peer& peer);

  // Moves the clock of the service and of every peer by `by`, in steps of at most `step`, running
  // one frame on every peer per step (dt = the step) and settling after each.
  void AdvanceTime(std::chrono::milliseconds by, std::chrono::milliseconds step = std::chrono::milliseconds(100));

  // Traffic control. Held traffic waits; Release hands it on now (in the order Release calls are
  // made, which is how a test reorders two peers) and lifts the hold.
  void HoldOutbound(Peer& peer) { network_.HoldOutbound(peer.Name(), true); }
  void ReleaseOutbound(Peer& peer);
  void HoldInbound(Peer& peer) { network_.HoldInbound(peer.Name(), true); }
  void ReleaseInbound(Peer& peer);

  InProcessNetwork& Network() { return network_; }

 private:
  Peer& MakePeer(const std::string& name);
  bool AnyPeerWaiting();

  PeerSetup setup_;
  InProcessNetwork network_;  // declared first: outlives the peers, whose transports point at it
  std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace wabah::harness
