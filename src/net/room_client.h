#pragma once

// The client side of the room service as the game sees it: connecting, rooms, the player list,
// room-wide actions, scene sync and networked creation, reconnecting and rejoining.
//
// Everything runs on the game thread. `Pump` (once per frame, at its start, with the frame's time)
// takes what the transport received and hands the queued items to the game one at a time, in
// arrival order, so the frame loop decides when room traffic runs.
//
// A scene load for the room never runs in the frame that asked for it. The master's LoadLevel
// tells the room at once and waits; a switch arriving from the room stops that frame's dispatch.
// Either way the load runs at the start of a later frame, and the items queued behind it are
// dispatched after it, so everything the room sent before the switch has run before the load,
// everything after it finds the new scene, and whatever the request showed (a loading screen) is
// drawn in between.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "net/transport.h"
#include "platform/weak_ref.h"
#include "net/wire_messages.h"

namespace wabah::net {

class NetIdentity;
}  // namespace wabah::net

namespace wabah::platform {
class Component;
}  // namespace wabah::platform

namespace wabah::net {

using TimePoint = std::chrono::steady_clock::time_point;
using Player = PlayerInfo;

// What the room client needs from the peer it serves.
class RoomHost {
 public:
  virtual ~RoomHost() = default;
  // The peer's diagnostic log.
  virtual void Log(std::string_view line) = 0;
  // Loads a scene synchronously: when this returns, the new scene's objects exist and have started.
  virtual void LoadScene(int32_t sceneIndex) = 0;
  // How far the peer has got with fetching what the scene shows, from 0 to 1 (1: all at hand).
  // Asked at the start of each frame while a load of that scene waits; the first call may start
  // the fetching. A peer that keeps everything at hand has nothing to wait for.
  virtual double PrepareScene(int32_t /*sceneIndex*/) { return 1.0; }
  // Builds the template registered under `path` at a position and gives the new object's identity
  // `view` before any of its components wake (the host adds an identity when the template carries
  // none). Returns that identity; null when no template has that path.
  virtual NetIdentity* CreateFromTemplate(const std::string& path, float x, float y, float z, ViewId view) = 0;
  // Destroys the object that carries `identity`.
  virtual void Destroy(NetIdentity& identity) = 0;
  // Looks through the loaded scene, hidden objects included, for the identity with `view`. Used
  // when the room client has not met that identity yet (its object has not woken up).
  virtual NetIdentity* FindIdentityInScene(ViewId view) = 0;
};

enum class DisconnectCause : uint8_t {
  None,
  ClientRequest,      // Disconnect() was called
  ConnectFailed,      // the connection never opened
  ConnectionLost,     // it opened and then closed without our asking
  ServerRefused,      // the service would not take the hello (protocol version)
};

std::string_view DisconnectCauseName(DisconnectCause cause);

// Room notifications. Every method has an empty default so a listener overrides what it uses.
class RoomListener {
 public:
  virtual ~RoomListener() = default;
  virtual void OnConnected() {}
  virtual void OnDisconnected(DisconnectCause) {}
  virtual void OnJoinedRoom() {}
  // Also for a random join and a rejoin that failed.
  virtual void OnJoinRoomFailed(ErrorCode, const std::string& /*message*/) {}
  virtual void OnCreateRoomFailed(ErrorCode, const std::string& /*message*/) {}
  virtual void OnPlayerEnteredRoom(const Player&) {}
  // `inactive`: the player keeps its seat until the player time-to-live runs out.
  virtual void OnPlayerLeftRoom(const Player&, bool /*inactive*/) {}
  virtual void OnMasterClientSwitched(const Player&) {}
  virtual void OnRoomPropertiesChanged() {}
  virtual void OnLeftRoom() {}
};

struct ConnectSettings {
  std::string serverUrl;   // ws://host:port/ws
  std::string regionHint;  // shown until the service names its region
  std::string nickname;
  std::string appVersion;
};

// Arguments given to Send one by one: 32-bit integers and texts.
template <class T>
concept ActionArgument =
    (std::integral<std::remove_cvref_t<T>> && !std::same_as<std::remove_cvref_t<T>, bool>) ||
    std::convertible_to<T, std::string>;

class RoomClient : private TransportEvents {
 public:
  static constexpr std::chrono::milliseconds kPingInterval{1000};

  RoomClient(std::unique_ptr<Transport> transport, RoomHost& host);
  ~RoomClient() override;
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  // ---- the frame loop ----
  // A frame's room work, run at the frame's start: Poll, then a scene load that is due, then the
  // queued items in arrival order until the queue is empty or an item asks for a scene load.
  //
  // A waiting load is due once the start of an earlier frame found its scene prepared
  // (RoomHost::PrepareScene), so at least one whole frame is drawn between the request and the
  // load, and more while the peer is still fetching the scene's pictures. While a load waits,
  // nothing queued is dispatched.
  void Pump(TimePoint now);
  // Takes what the transport has received and keeps the ping going. `now` is the frame's time.
  void Poll(TimePoint now);
  size_t QueuedItems() const { return incoming_.size(); }
  // A scene load is waiting for its frame.
  bool LoadPending() const { return !pendingLoads_.empty(); }
  // How far the waiting load's scene is prepared, from 0 to 1, as last asked (when the load was
  // asked for, then at each frame's start); 1 when no load waits.
  double LoadProgress() const { return pendingLoads_.empty() ? 1.0 : pendingLoads_.front().progress; }

  // ---- listeners ----
  void AddListener(RoomListener& listener);
  void RemoveListener(RoomListener& listener);

  // ---- connection ----
  // The calls below return false (and do nothing) when the client is in no state to make the
  // request; the outcome of a request that was made arrives as a notification.
  bool ConnectUsingSettings(const ConnectSettings& settings);
  bool Connect();  // again, with the settings given last
  // A new connection with the same user key, which does not enter a room.
  bool Reconnect();
  // Reconnects, then rejoins the room this peer was in last.
  bool ReconnectAndRejoin();
  void Disconnect();
  bool IsConnected() const { return state_ == State::Connected; }
  const std::string& Region() const { return region_.empty() ? settings_.regionHint : region_; }
  const std::string& AppVersion() const { return settings_.appVersion; }
  // Round trip of the last answered ping, in milliseconds.
  int32_t PingMs() const { return pingMs_; }

  const std::string& Nickname() const { return settings_.nickname; }
  void SetNickname(std::string nickname);

  // ---- rooms ----
  bool CreateRoom(const std::string& name, const RoomOptions& options);
  bool JoinRoom(const std::string& name);
  bool JoinRandomRoom();
  bool RejoinRoom(const std::string& name);
  // `becomeInactive`: keep the seat for the player time-to-live, so a rejoin can take it back.
  enum class LeaveMode : uint8_t { ForGood, BecomeInactive };
  bool LeaveRoom(LeaveMode mode = LeaveMode::ForGood);

  bool InRoom() const { return room_.has_value() && !leaving_; }
  const std::string& RoomName() const;
  const std::string& LastRoomName() const { return lastRoomName_; }
  int MaxPlayers() const;
  bool IsRoomOpen() const;
  bool IsRoomVisible() const;
  int32_t PlayerTtlMs() const;
  int32_t EmptyTtlMs() const;
  const RoomProperties& Properties() const;
  // Ordered by actor number; inactive players keep their place.
  const std::vector<Player>& Players() const;
  const Player* FindPlayer(ActorNumber actor) const;
  const Player* LocalPlayer() const;
  ActorNumber LocalActor() const { return room_ ? room_->localActor : 0; }
  ActorNumber MasterActor() const { return room_ ? room_->state.master : 0; }
  bool IsMasterClient() const { return InRoom() && room_->state.master == room_->localActor; }

  // Room options; the room's values change when the service confirms them.
  void SetRoomOpen(bool open);
  void SetRoomVisible(bool visible);
  void SetPlayerTtl(int32_t ms);
  void SetEmptyRoomTtl(int32_t ms);
  void SetCustomProperties(const RoomProperties& properties);

  // ---- scene sync and networked creation ----
  // With it on, a scene the room master loads for the room is loaded here too.
  bool AutomaticallySyncScene() const { return syncScene_; }
  void SetAutomaticallySyncScene(bool on) { syncScene_ = on; }
  // Loads a scene here; on the room master's peer, for the whole room. The room hears of it at
  // once, and this peer builds the scene at the start of a later frame (see Pump), so whatever
  // the new scene sends follows the switch in the room's stream. Until then this peer is still in
  // the old scene and dispatches nothing that arrives: in the sequence of this peer, like on every
  // other, what came after the switch runs in the new scene.
  void LoadLevel(int32_t sceneIndex);
  // Creates an object from the template at `path` ("Prefabs/<name>") here at once and on every
  // other peer of the room, controlled by this peer. Null outside a room or for an unknown path.
  NetIdentity* Instantiate(const std::string& path, float x, float y, float z);

  // ---- room-wide actions ----
  // Never reports failure. All/AllBuffered have run the local handler when this returns;
  // Master runs here at once when this peer is the master. Outside a room the action is lost.
  void Send(NetIdentity& identity, const std::string& name, ActionTarget target, ActionArgs args);
  template <ActionArgument... Args>
  void Send(NetIdentity& identity, const std::string& name, ActionTarget target, Args&&... args) {
    Send(identity, name, target, ActionArgs{ToActionValue(std::forward<Args>(args))...});
  }

  // ---- identities ----
  // NetIdentity registers itself when it wakes up; lookups fall back to the scene for one that
  // has not. Entries are weak, so an object destroyed without telling anyone is never reached.
  void Register(NetIdentity& identity);
  void Unregister(NetIdentity& identity);
  NetIdentity* FindIdentity(ViewId view);

 private:
  enum class State : uint8_t { Disconnected, Connecting, Welcoming, Connected, Disconnecting };
  struct TransportClosed {
    std::string reason;
  };
  using Incoming = std::variant<ServerMessage, TransportClosed>;

  struct CurrentRoom {
    RoomState state;
    ActorNumber localActor = 0;
  };
  struct PendingLoad {
    int32_t sceneIndex = 0;
    double progress = 0;
    bool prepared = false;  // a frame's start found the scene prepared: the next one loads it
  };

  template <class T>
  static ActionValue ToActionValue(T&& value) {
    if constexpr (std::integral<std::remove_cvref_t<T>>) {
      return static_cast<int32_t>(value);
    } else {
      return std::string(std::forward<T>(value));
    }
  }

  // TransportEvents
  void OnTransportOpen() override;
  void OnTransportFrame(std::string_view frame) override;
  void OnTransportClosed(std::string_view reason) override;

  bool StartConnection(bool rejoinAfterWelcome);
  void SendMessage(const ClientMessage& message);
  void SendRoomOptions(SetRoomOptions options);
  bool CanRequestRoom(std::string_view what);

  // Hands the oldest queued item to the game; false when the queue is empty.
  bool DispatchNext();
  // At a frame's start: runs the first waiting load if it is due, or looks again how far its
  // scene is prepared.
  void AdvancePendingLoad();
  void QueueLoad(int32_t sceneIndex);
  // RoomHost::PrepareScene, kept between 0 and 1.
  double Preparation(int32_t sceneIndex);

  void Handle(const TransportClosed& closed);
  void Handle(const ServerMessage& message);
  void Handle(const Welcome& message);
  void Handle(const Joined& message);
  void Handle(const OperationFailed& message);
  void Handle(const Refused& message);
  void Handle(const PlayerEntered& message);
  void Handle(const PlayerLeft& message);
  void Handle(const MasterChanged& message);
  void Handle(const RoomOptionsChanged& message);
  void Handle(const NicknameChanged& message);
  void Handle(const ActionDelivered& message);
  void Handle(const SceneSwitched& message);
  void Handle(const ObjectCreated& message);
  void Handle(const ObjectsDestroyed& message);
  void Handle(const LeftRoom& message);
  void Handle(const Pong& message);

  // Runs the handler of `name` on the identity's object, or logs why it could not.
  void RunAction(NetIdentity& identity, const std::string& name, const ActionArgs& args);
  void DropAction(ViewId view, const std::string& name, std::string_view why);
  // Destroys the created objects of `owner`, or of everybody when `owner` is 0.
  void DestroyCreatedObjects(ActorNumber owner);
  void ForgetRoom();
  Player* FindPlayerMutable(ActorNumber actor);

  template <class F>
  void Notify(F&& call);

  std::unique_ptr<Transport> transport_;
  RoomHost& host_;
  std::string userKey_;  // secret: only ever written into the hello
  ConnectSettings settings_;
  bool haveSettings_ = false;

  State state_ = State::Disconnected;
  bool opened_ = false;               // the current connection reached the open state
  bool rejoinAfterWelcome_ = false;
  bool refusedHello_ = false;
  std::string region_;
  int32_t pingMs_ = 0;
  TimePoint now_{};
  std::optional<TimePoint> lastPingSent_;

  std::optional<CurrentRoom> room_;
  bool leaving_ = false;
  bool roomRequestPending_ = false;
  std::string lastRoomName_;
  bool syncScene_ = false;
  uint32_t createdCounter_ = 0;

  std::deque<Incoming> incoming_;
  // In the order asked; the first one blocks the dispatch of `incoming_`.
  std::deque<PendingLoad> pendingLoads_;
  std::vector<RoomListener*> listeners_;
  std::unordered_map<ViewId, platform::WeakRef<platform::Component>> identities_;
};

}  // namespace wabah::net
