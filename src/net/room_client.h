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
//
// The client knows the number of the last item of the room's stream it applied. A connection
// that is lost keeps the room's created objects and that number, so a rejoin of the same room
// resumes after it: the room sends only what came after, and nothing is applied twice. A peer
// that starts afresh (a new page, a join, an explicit leave) rebuilds from everything the room kept.

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "net/identity_registry.h"
#include "net/scene_load_queue.h"
#include "net/transport.h"
#include "net/wire_messages.h"

namespace wabah::net {

class NetIdentity;
}  // namespace wabah::net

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
  // Everything the room kept for this peer on its (re)join has been applied; live traffic follows.
  virtual void OnCaughtUp() {}
  // The room found that the tables of `actors` differ from the others' after item `sequence`.
  virtual void OnTablesDiffer(uint64_t /*sequence*/, const std::vector<ActorNumber>& /*actors*/) {}
};

struct ConnectSettings {
  std::string serverUrl;   // ws://host:port/ws
  std::string regionHint;  // shown until the service names its region
  std::string nickname;
  std::string appVersion;
  // The secret user key to say hello with (a seat kept by the page across a reload); empty: a new
  // one is made. A key the service would not take (16 to 64 characters) is replaced likewise.
  std::string userKey;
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
  bool LoadPending() const { return loads_.Pending(); }
  // How far the waiting load's scene is prepared, from 0 to 1, as last asked (when the load was
  // asked for, then at each frame's start); 1 when no load waits.
  double LoadProgress() const { return loads_.Progress(); }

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
  // The page came back (shown again, back online, resumed): a connection that seems open is tested
  // with a ping that must be answered within `deadline`, and one that is not is given up as lost
  // and reconnects and rejoins as soon as its end is reported; one already lost reconnects and
  // rejoins at once.
  void CheckConnectionNow(std::chrono::milliseconds deadline);
  bool IsConnected() const { return state_ == State::Connected; }
  // On the way to the server a room lives on, or back from one that could not be reached: no
  // connection is open meanwhile, but the game was told of no disconnection and hears only how
  // the room request ends.
  bool IsChangingServer() const { return hop_.has_value(); }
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

  bool InRoom() const { return room_.has_value() && !room_->leaving; }
  // Between joining and the end of what the room kept for this peer.
  bool CatchingUp() const { return InRoom() && room_->catchingUp; }
  // The item being dispatched is one the room kept and hands over again (a join or a rejoin):
  // handlers apply it to the table without sounds or transient panels.
  bool IsReplaying() const { return replaying_; }
  // The number of the last item of the room's stream this peer has applied (0: none).
  uint64_t LastAppliedItem() const { return lastApplied_; }
  // Tells the room the digest of this peer's table as it stands after LastAppliedItem(). Not sent
  // (false) outside a room, while catching up, or while an item this peer ran itself awaits its
  // number: the table would then not be the one that number names.
  bool ReportTableDigest(const std::string& digest);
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

  // Room options, the master's to change (on other peers all but SetRoomOpen send nothing); the
  // room's values change when the service confirms them.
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

  // ---- identities (see IdentityRegistry) ----
  void Register(NetIdentity& identity) { identities_.Register(identity); }
  void Unregister(NetIdentity& identity) { identities_.Unregister(identity); }
  NetIdentity* FindIdentity(ViewId view) { return identities_.Find(view); }

 private:
  enum class State : uint8_t { Disconnected, Connecting, Welcoming, Connected, Disconnecting };
  struct TransportClosed {
    std::string reason;
  };
  using Incoming = std::variant<ServerMessage, TransportClosed>;

  // One connection from its start to its close.
  struct Attempt {
    bool opened = false;  // reached the open state
    bool rejoinAfterWelcome = false;
    bool refusedHello = false;
    bool givenUp = false;  // a connection test went unanswered
    std::optional<TimePoint> lastPingSent;
    std::optional<TimePoint> probeDeadline;  // a connection test is under way
  };
  // One stay in a room, from joining to leaving or losing the connection.
  struct CurrentRoom {
    RoomState state;
    ActorNumber localActor = 0;
    bool leaving = false;
    bool catchingUp = true;  // until the room has handed over what it kept
    int ownItemsAwaitingNumber = 0;
  };
  // A room request on its way to the server the room lives on (told by the first server), or on
  // its way back from a room server that could not be reached.
  struct ServerHop {
    Operation operation = Operation::Join;
    std::string roomName;
    std::string fromUrl;  // the address to go back to when the room's server cannot be reached
    int hops = 0;
    // Going back to `fromUrl`: the game hears that the request failed once this peer is there.
    bool returning = false;
  };
  // What a lost connection leaves for the rejoin: the room whose table this peer still holds.
  struct ResumePoint {
    std::string roomName;
    uint64_t lastApplied = 0;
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
  // Leaves this server for the one `failure` names, to ask it for the room there; false when the
  // answer names no server or the request has gone round too many.
  bool HopToRoomServer(const OperationFailed& failure);
  void SendMessage(const ClientMessage& message);
  void SendRoomOptions(SetRoomOptions options);
  bool CanRequestRoom(std::string_view what);

  // Hands the oldest queued item to the game; false when the queue is empty.
  bool DispatchNext();
  // The item numbered `sequence` has been applied (or was one this peer ran itself).
  void Applied(uint64_t sequence) { lastApplied_ = std::max(lastApplied_, sequence); }
  // The rejoin request for `name`: resuming when this peer still holds that room's table.
  net::RejoinRoom RejoinRequest(const std::string& name) const;
  // The table of the room left behind by a lost connection is not coming back.
  void AbandonResume();

  void Handle(const TransportClosed& closed);
  // Handles the close of a connection on a hop between servers; false when it was no such close
  // or the hop ends with it.
  bool HandleHopClose(std::string_view reason);
  void NotifyHopFailed(const ServerHop& hop);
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
  void Handle(const Sequenced& message);
  void Handle(const CaughtUp& message);
  void Handle(const TablesDiffer& message);
  void Handle(const Pong& message);

  // Runs the handler of `name` on the identity's object, or logs why it could not.
  void RunAction(NetIdentity& identity, const std::string& name, const ActionArgs& args);
  void DropAction(ViewId view, const std::string& name, std::string_view why);
  // Leaves the room's state behind; `keep` says whether the table may come back with a resume.
  enum class KeepTable : uint8_t { No, ForResume };
  void ForgetRoom(KeepTable keep);
  Player* FindPlayerMutable(ActorNumber actor);

  template <class F>
  void Notify(F&& call);

  std::unique_ptr<Transport> transport_;
  RoomHost& host_;
  std::string userKey_;  // secret: only ever written into the hello
  // `serverUrl` is the server of this peer's room once a hop took it there; `homeUrl_` the one the
  // game gave, where the next connection goes when the room's server cannot be reached.
  ConnectSettings settings_;
  std::string homeUrl_;
  bool haveSettings_ = false;

  State state_ = State::Disconnected;
  Attempt attempt_;
  std::string region_;
  int32_t pingMs_ = 0;
  TimePoint now_{};

  std::optional<CurrentRoom> room_;
  bool roomRequestPending_ = false;
  std::string lastRoomName_;
  bool syncScene_ = false;
  uint32_t createdCounter_ = 0;

  // The position in the room's stream.
  uint64_t lastApplied_ = 0;
  bool replaying_ = false;
  std::optional<ResumePoint> resume_;
  std::optional<ServerHop> hop_;

  std::deque<Incoming> incoming_;
  SceneLoadQueue loads_;
  std::vector<RoomListener*> listeners_;
  IdentityRegistry identities_;
};

}  // namespace wabah::net
