#pragma once

// The messages peers and the room service exchange. Every message type lists its fields once in
// `Visit`, which the codec walks to encode and decode it, so a field added here travels on the
// wire without further code.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/action_value.h"

namespace wabah::net {

inline constexpr uint16_t kProtocolVersion = 3;

using ActorNumber = int32_t;
using ViewId = uint32_t;
using ActionValue = platform::ActionValue;
using ActionArgs = std::vector<ActionValue>;
using RoomProperties = std::map<std::string, std::string>;

// Identities below this value belong to scene objects (given by the scene builders, equal on
// every peer); created objects get `actor << kCreatedViewShift | counter` from their creator.
inline constexpr int kCreatedViewShift = 20;
inline constexpr ViewId kFirstCreatedView = ViewId{1} << kCreatedViewShift;
// The highest actor number whose created identities still fit a view; a room refuses joins past it.
inline constexpr ActorNumber kMaxActorNumber = (ActorNumber{1} << (32 - kCreatedViewShift)) - 1;

// Delivery groups. `AllViaServerBuffered` is the group of every change to the shared table: every
// peer, the sender included, runs it when the room hands it back, so all peers apply table changes
// in one order; the room keeps it in the table history, from which a peer with a fresh scene
// rebuilds the table and a returning peer gets what it missed. Only presentation (a pressed look,
// a sound) may run at once on the sender; never send a table change to `All` or `AllBuffered`.
enum class ActionTarget : uint8_t { All, AllBuffered, OthersBuffered, Master, AllViaServer, AllViaServerBuffered };
inline constexpr int kActionTargetCount = 6;

std::string_view ActionTargetName(ActionTarget target);
std::optional<ActionTarget> ActionTargetFromName(std::string_view name);

// Failure codes carried by refusals and failed operations.
enum class ErrorCode : uint16_t {
  None = 0,
  ProtocolVersionMismatch = 1,
  MalformedMessage = 2,
  UnknownMessageKind = 3,
  FrameTooLarge = 4,
  TextTooLong = 5,
  RateLimited = 6,
  InvalidArgument = 7,
  NotConnected = 8,  // a message other than hello before the hello
  NotInRoom = 9,
  AlreadyInRoom = 10,
  NotMaster = 11,
  RoomNameTaken = 20,
  RoomNotFound = 21,
  RoomFull = 22,
  RoomClosed = 23,
  NoRandomRoom = 24,
  NoSeatToRejoin = 25,
  SeatIsInactive = 26,  // a join that should have been a rejoin
  TooManyRooms = 27,
  RetainedLogFull = 28,
  SendQueueFull = 29,
  ServerShuttingDown = 30,
  TableHistoryIncomplete = 31,  // the table can no longer be rebuilt from the room's history
  TextNotUtf8 = 32,
  TtlOutOfRange = 33,       // a time-to-live beyond what the server allows
  RoomQuotaReached = 34,    // the connection or its address holds as many rooms as it may
  ActorLimitReached = 35,   // the room has given out every actor number an identity can carry
  ServerMemoryFull = 36,    // the server holds as many kept items as its memory budget allows
  HelloTimeout = 37,        // no hello in time
  // The room lives on another server: the message is that server's room-service address, then
  // `#` and the room's name in percent-encoding (wss://host/ws#Ruang%20Jakarta).
  RoomOnAnotherServer = 38,
};

struct PlayerInfo {
  ActorNumber actor = 0;
  std::string nickname;
  bool active = true;

  template <class F>
  void Visit(F& f) {
    f(actor), f(nickname), f(active);
  }
  bool operator==(const PlayerInfo&) const = default;
};

struct RoomOptions {
  uint8_t maxPlayers = 0;  // 0: no limit beyond the server's own
  bool open = true;
  bool visible = true;
  int32_t playerTtlMs = 0;
  int32_t emptyTtlMs = 0;
  RoomProperties properties;

  template <class F>
  void Visit(F& f) {
    f(maxPlayers), f(open), f(visible), f(playerTtlMs), f(emptyTtlMs), f(properties);
  }
  bool operator==(const RoomOptions&) const = default;
};

// ---- client to server -------------------------------------------------------------------------

struct Hello {
  uint16_t protocolVersion = kProtocolVersion;
  std::string userKey;  // secret; lets a dropped player take its seat back
  std::string nickname;

  template <class F>
  void Visit(F& f) {
    f(protocolVersion), f(userKey), f(nickname);
  }
};

struct CreateRoom {
  std::string name;  // empty: the server picks a short room code
  RoomOptions options;

  template <class F>
  void Visit(F& f) {
    f(name), f(options);
  }
};

struct JoinRoom {
  std::string name;

  template <class F>
  void Visit(F& f) {
    f(name);
  }
};

struct JoinRandomRoom {
  template <class F>
  void Visit(F&) {}
};

// With `resumeAfter` the peer still holds its table as it stood after that stream item and gets
// only what came after it; without it the peer starts from a fresh scene and gets everything.
struct RejoinRoom {
  std::string name;
  std::optional<uint64_t> resumeAfter;

  template <class F>
  void Visit(F& f) {
    f(name), f(resumeAfter);
  }
};

struct LeaveRoom {
  bool becomeInactive = false;

  template <class F>
  void Visit(F& f) {
    f(becomeInactive);
  }
};

struct SetRoomOptions {
  std::optional<bool> open;
  std::optional<bool> visible;
  std::optional<int32_t> playerTtlMs;
  std::optional<int32_t> emptyTtlMs;
  RoomProperties properties;  // merged into the room's properties

  template <class F>
  void Visit(F& f) {
    f(open), f(visible), f(playerTtlMs), f(emptyTtlMs), f(properties);
  }
};

struct SetNickname {
  std::string nickname;

  template <class F>
  void Visit(F& f) {
    f(nickname);
  }
};

struct SendAction {
  ViewId view = 0;
  std::string name;
  ActionTarget target = ActionTarget::All;
  ActionArgs args;

  template <class F>
  void Visit(F& f) {
    f(view), f(name), f(target), f(args);
  }
};

struct LoadScene {
  int32_t sceneIndex = 0;

  template <class F>
  void Visit(F& f) {
    f(sceneIndex);
  }
};

struct CreateObject {
  ViewId view = 0;
  std::string path;
  float x = 0, y = 0, z = 0;

  template <class F>
  void Visit(F& f) {
    f(view), f(path), f(x), f(y), f(z);
  }
};

// A digest of the peer's table as it stands after stream item `sequence`; the room compares the
// digests its peers report for the same item.
struct ReportTableDigest {
  uint64_t sequence = 0;
  std::string digest;

  template <class F>
  void Visit(F& f) {
    f(sequence), f(digest);
  }
};

struct Ping {
  uint64_t clientTimeUs = 0;

  template <class F>
  void Visit(F& f) {
    f(clientTimeUs);
  }
};

using ClientMessage = std::variant<Hello, CreateRoom, JoinRoom, JoinRandomRoom, RejoinRoom, LeaveRoom,
                                   SetRoomOptions, SetNickname, SendAction, LoadScene, CreateObject,
                                   ReportTableDigest, Ping>;

// ---- server to client -------------------------------------------------------------------------

struct Welcome {
  std::string region;

  template <class F>
  void Visit(F& f) {
    f(region);
  }
};

struct RoomState {
  std::string name;
  RoomOptions options;
  ActorNumber master = 0;
  std::vector<PlayerInfo> players;  // ordered by actor number

  template <class F>
  void Visit(F& f) {
    f(name), f(options), f(master), f(players);
  }
};

// The local peer is in the room. The retained log follows as replayed items, then live traffic.
struct Joined {
  RoomState room;
  ActorNumber localActor = 0;
  bool rejoined = false;

  template <class F>
  void Visit(F& f) {
    f(room), f(localActor), f(rejoined);
  }
};

enum class Operation : uint8_t { Hello, Create, Join, JoinRandom, Rejoin, Leave, SetOptions, Other };

struct OperationFailed {
  Operation operation = Operation::Other;
  ErrorCode code = ErrorCode::None;
  std::string message;

  template <class F>
  void Visit(F& f) {
    f(operation), f(code), f(message);
  }
};

// A message the server would not take: it was not applied and nothing was relayed.
struct Refused {
  ErrorCode code = ErrorCode::None;
  std::string reason;

  template <class F>
  void Visit(F& f) {
    f(code), f(reason);
  }
};

struct PlayerEntered {
  PlayerInfo player;
  bool returned = false;  // an inactive player took its seat back

  template <class F>
  void Visit(F& f) {
    f(player), f(returned);
  }
};

struct PlayerLeft {
  ActorNumber actor = 0;
  bool inactive = false;  // still holds its seat until the player time-to-live runs out

  template <class F>
  void Visit(F& f) {
    f(actor), f(inactive);
  }
};

struct MasterChanged {
  ActorNumber master = 0;

  template <class F>
  void Visit(F& f) {
    f(master);
  }
};

// What an options change altered, and only that: fields left empty and properties not listed
// kept their values.
struct RoomOptionsChanged {
  std::optional<bool> open;
  std::optional<bool> visible;
  std::optional<int32_t> playerTtlMs;
  std::optional<int32_t> emptyTtlMs;
  RoomProperties properties;

  template <class F>
  void Visit(F& f) {
    f(open), f(visible), f(playerTtlMs), f(emptyTtlMs), f(properties);
  }
};

inline void ApplyChange(RoomOptions& options, const RoomOptionsChanged& change) {
  if (change.open) options.open = *change.open;
  if (change.visible) options.visible = *change.visible;
  if (change.playerTtlMs) options.playerTtlMs = *change.playerTtlMs;
  if (change.emptyTtlMs) options.emptyTtlMs = *change.emptyTtlMs;
  for (const auto& [key, value] : change.properties) options.properties[key] = value;
}

struct NicknameChanged {
  ActorNumber actor = 0;
  std::string nickname;

  template <class F>
  void Visit(F& f) {
    f(actor), f(nickname);
  }
};

// Items of the room's ordered stream carry the room's running number, so a peer always knows
// its position in the stream.
struct ActionDelivered {
  uint64_t sequence = 0;
  ActorNumber sender = 0;
  ViewId view = 0;
  std::string name;
  ActionArgs args;
  bool replayed = false;

  template <class F>
  void Visit(F& f) {
    f(sequence), f(sender), f(view), f(name), f(args), f(replayed);
  }
};

struct SceneSwitched {
  uint64_t sequence = 0;
  ActorNumber sender = 0;
  int32_t sceneIndex = 0;
  bool replayed = false;

  template <class F>
  void Visit(F& f) {
    f(sequence), f(sender), f(sceneIndex), f(replayed);
  }
};

struct ObjectCreated {
  uint64_t sequence = 0;
  ActorNumber creator = 0;
  ViewId view = 0;
  std::string path;
  float x = 0, y = 0, z = 0;
  bool replayed = false;

  template <class F>
  void Visit(F& f) {
    f(sequence), f(creator), f(view), f(path), f(x), f(y), f(z), f(replayed);
  }
};

// Every object created by `owner` is gone: the player left the room for good.
struct ObjectsDestroyed {
  uint64_t sequence = 0;
  ActorNumber owner = 0;

  template <class F>
  void Visit(F& f) {
    f(sequence), f(owner);
  }
};

struct LeftRoom {
  template <class F>
  void Visit(F&) {}
};

// The stream number the room gave an item its sender ran itself (an action to All or
// AllBuffered, a creation, a scene switch), so the sender's position in the stream counts it too.
struct Sequenced {
  uint64_t sequence = 0;

  template <class F>
  void Visit(F& f) {
    f(sequence);
  }
};

// Everything kept for a joiner has been handed over; live traffic follows. `sequence` is the
// room's last stream number at that moment.
struct CaughtUp {
  uint64_t sequence = 0;

  template <class F>
  void Visit(F& f) {
    f(sequence);
  }
};

// Peers reported different digests for the same stream item: `actors` hold a table unlike the
// master's (or, without the master's report, unlike most of the others').
struct TablesDiffer {
  uint64_t sequence = 0;
  std::vector<ActorNumber> actors;

  template <class F>
  void Visit(F& f) {
    f(sequence), f(actors);
  }
};

struct Pong {
  uint64_t clientTimeUs = 0;

  template <class F>
  void Visit(F& f) {
    f(clientTimeUs);
  }
};

using ServerMessage =
    std::variant<Welcome, Joined, OperationFailed, Refused, PlayerEntered, PlayerLeft, MasterChanged,
                 RoomOptionsChanged, NicknameChanged, ActionDelivered, SceneSwitched, ObjectCreated,
                 ObjectsDestroyed, LeftRoom, Sequenced, CaughtUp, TablesDiffer, Pong>;

}  // namespace wabah::net
