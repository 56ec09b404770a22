/*
 * Keeps one peer's view of its room in step with the room service. Transport events are decoded
 * and queued in `incoming_`, then applied one at a time by Handle overloads, which update the
 * state first and tell the listeners afterwards; a pending scene load holds the queue back.
 * Requests go out only in fitting states, and their outcome arrives later as a message. After a
 * lost connection the room's name, its created objects and the last applied number are kept, so
 * that a rejoin can resume. A join may also lead to another server by closing and reconnecting,
 * which listeners do not see unless it fails.
 */
#include "net/room_client.h"

#include <algorithm>

#include "net/net_identity.h"
#include "net/user_key.h"
#include "net/wire_codec.h"

namespace wabah::net {
namespace {

// Creations with a path outside this folder are refused, whether this peer asks for them or the
// room service delivers them.
constexpr std::string_view kTemplateFolder = "Prefabs/";

// The value travels out in a Ping and is compared, when the Pong returns it, with the same clock,
// so the clock's starting point does not matter.
uint64_t Microseconds(TimePoint time) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count());
}

std::string ViewText(ViewId view) { return std::to_string(view); }

}  // namespace

std::string_view DisconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::ClientRequest: return "ClientRequest";
    case DisconnectCause::ConnectFailed: return "ConnectFailed";
    case DisconnectCause::ConnectionLost: return "ConnectionLost";
    case DisconnectCause::ServerRefused: return "ServerRefused";
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
  // about a new cause without a name.
  return "Unknown";
}

RoomClient::RoomClient(std::unique_ptr<Transport> transport, RoomHost& host)
    : transport_(std::move(transport)), host_(host), userKey_(MakeUserKey()), loads_(host), identities_(host) {}

RoomClient::~RoomClient() = default;

// ---- the frame loop ---------------------------------------------------------------------------

void RoomClient::Pump(TimePoint now) {
  // Polling comes first, so what has just arrived can be applied in the same call. The loads are
  // checked before each item: once a scene switch has queued a load, the items behind it stay in
  // `incoming_` until a later Pump finds the load done.
  Poll(now);
  loads_.Advance();
  while (!loads_.Pending() && DispatchNext()) {
  }
}

void RoomClient::Poll(TimePoint now) {
  // Set before the transport is polled, because pongs are handled during that call and measured
  // against it.
  now_ = now;
  transport_->Poll(*this);
  // Checked after the transport's events, so an answer that was already waiting has lifted the
  // deadline by now.
  if (attempt_.probeDeadline && now >= *attempt_.probeDeadline) {
    attempt_.probeDeadline.reset();
    if (state_ == State::Connected) {
      host_.Log("The room service did not answer in time; the connection is given up");
      // Lets the close that follows count as a lost connection, although this side asked for it.
      attempt_.givenUp = true;
      state_ = State::Disconnecting;
      transport_->Close();
    }
  }
  // With no ping sent yet on this connection, the first goes out at the first Poll that finds it
  // connected.
  if (state_ == State::Connected && (!attempt_.lastPingSent || now - *attempt_.lastPingSent >= kPingInterval)) {
    attempt_.lastPingSent = now;
    SendMessage(Ping{Microseconds(now)});
  }
}

bool RoomClient::DispatchNext() {
  if (incoming_.empty()) return false;
  Incoming item = std::move(incoming_.front());
  // The item leaves the queue before it is handled, so a nested dispatch would not meet it twice.
  incoming_.pop_front();
  std::visit([this](const auto& value) { Handle(value); }, item);
  return true;
}

void RoomClient::CheckConnectionNow(std::chrono::milliseconds deadline) {
  if (state_ == State::Connected) {
    // A test is already running; a repeated call must not push its deadline further away.
    if (attempt_.probeDeadline) return;
    // Counted from the time of the last Poll, as this method gets no time of its own.
    attempt_.probeDeadline = now_ + deadline;
    attempt_.lastPingSent = now_;
    SendMessage(Ping{Microseconds(now_)});
    return;
  }
  if (state_ == State::Disconnected && resume_) ReconnectAndRejoin();
}

void RoomClient::OnTransportOpen() {
  // Noted in every state, as it tells a lost connection from one that was never made.
  attempt_.opened = true;
  if (state_ != State::Connecting) return;  // Disconnect() came first; the close follows
  state_ = State::Welcoming;
  SendMessage(Hello{kProtocolVersion, userKey_, settings_.nickname});
}

// `resumeAfter` is filled only if the kept table belongs to this very room. It names the last item
// applied here; without it the request asks for no resume.
net::RejoinRoom RoomClient::RejoinRequest(const std::string& name) const {
  net::RejoinRoom request{name, std::nullopt};
  if (resume_ && resume_->roomName == name) request.resumeAfter = resume_->lastApplied;
  return request;
}

// Gives up the table kept from a lost connection, along with its created objects and its place in
// the numbering. Without a kept table it does nothing, so callers need not check.
void RoomClient::AbandonResume() {
  if (!resume_) return;
  resume_.reset();
  identities_.DestroyCreatedObjects(0);
  lastApplied_ = 0;
}

void RoomClient::OnTransportFrame(std::string_view frame) {
  std::vector<ServerMessage> messages;
  // An error does not discard the frame as a whole: the messages that were put into the list are
  // still handled below.
  if (auto error = DecodeServerFrame(frame, messages)) {
    host_.Log("Room service frame skipped: " + error->reason);
  }
  for (auto& message : messages) {
    // The round trip is measured when the answer arrives, not when the game gets to it.
    if (auto* pong = std::get_if<Pong>(&message)) {
      Handle(*pong);
      continue;
    }
    incoming_.emplace_back(std::move(message));
  }
}

// The close queues up behind the frames that arrived before it, so those are applied while the
// room still exists.
void RoomClient::OnTransportClosed(std::string_view reason) { incoming_.emplace_back(TransportClosed{std::string(reason)}); }

// ---- listeners --------------------------------------------------------------------------------

void RoomClient::AddListener(RoomListener& listener) {
  // Adding a listener twice has no effect. Just the pointer is kept, so a listener must be removed
  // before it is destroyed.
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void RoomClient::RemoveListener(RoomListener& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

// Listeners may add or remove listeners while being told; one removed meanwhile is skipped.
template <class F>
void RoomClient::Notify(F&& call) {
  // Iterating over a copy keeps the loop valid when the list changes. A listener added during the
  // calls is not in the copy and hears from the next event on.
  auto snapshot = listeners_;
  for (RoomListener* listener : snapshot) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) call(*listener);
  }
}

// ---- connection -------------------------------------------------------------------------------

bool RoomClient::ConnectUsingSettings(const ConnectSettings& settings) {
  if (state_ != State::Disconnected) return false;
  settings_ = settings;
  // Remembered apart from `settings_.serverUrl`, which a hop replaces with the address of another
  // server.
  homeUrl_ = settings.serverUrl;
  // An unusable key is ignored, and the one made in the constructor or set earlier stays in use.
  if (IsUsableUserKey(settings_.userKey)) userKey_ = settings_.userKey;
  // Kept in one place only.
  settings_.userKey.clear();
  haveSettings_ = true;
  return StartConnection(false);
}

bool RoomClient::Connect() { return haveSettings_ && StartConnection(false); }

bool RoomClient::Reconnect() { return haveSettings_ && StartConnection(false); }

bool RoomClient::ReconnectAndRejoin() {
  // The last room's name is set by Joined and survives the close, so a rejoin is possible once a
  // room has been joined.
  if (!haveSettings_ || lastRoomName_.empty()) return false;
  // A reconnect already under way is told to rejoin once it is welcomed.
  if (state_ == State::Connecting || state_ == State::Welcoming) {
    attempt_.rejoinAfterWelcome = true;
    return true;
  }
  return StartConnection(true);
}

bool RoomClient::StartConnection(bool rejoinAfterWelcome) {
  if (state_ != State::Disconnected) return false;
  state_ = State::Connecting;
  // These marks describe a single connection; any left over would give the next close a wrong
  // cause.
  attempt_ = Attempt{};
  attempt_.rejoinAfterWelcome = rejoinAfterWelcome;
  transport_->Connect(settings_.serverUrl);
  return true;
}

void RoomClient::Disconnect() {
  // Dropped before the close arrives: otherwise HandleHopClose would take that close for a step of
  // the hop and connect again.
  hop_.reset();
  if (state_ == State::Disconnected || state_ == State::Disconnecting) return;
  state_ = State::Disconnecting;
  // The state becomes Disconnected when the transport's close has been handled, not here, so a
  // Connect straight after this returns false.
  transport_->Close();
}

void RoomClient::SetNickname(std::string nickname) {
  // Stored in every state, as the next Hello carries it.
  settings_.nickname = std::move(nickname);
  if (state_ == State::Connected) SendMessage(net::SetNickname{settings_.nickname});
}

void RoomClient::SendMessage(const ClientMessage& message) { transport_->Send(EncodeFrame(message)); }

// ---- rooms ------------------------------------------------------------------------------------

bool RoomClient::CanRequestRoom(std::string_view what) {
  // Room requests go out one at a time. The pending mark is set by the callers and cleared by
  // Joined, by a failure or by the end of the connection, and a hop holds it so that the game
  // cannot ask for another room in between.
  if (state_ != State::Connected || room_ || roomRequestPending_) {
    host_.Log(std::string(what) + " not sent: " +
              (state_ != State::Connected ? "not connected" : room_ ? "already in a room" : "a room request is pending"));
    return false;
  }
  return true;
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (!CanRequestRoom("Create room")) return false;
  // Objects kept for a resume belong to the earlier room and must be gone before another one fills
  // the scene.
  AbandonResume();
  roomRequestPending_ = true;
  SendMessage(net::CreateRoom{name, options});
  return true;
}

bool RoomClient::JoinRoom(const std::string& name) {
  if (!CanRequestRoom("Join room")) return false;
  AbandonResume();
  roomRequestPending_ = true;
  SendMessage(net::JoinRoom{name});
  return true;
}

bool RoomClient::JoinRandomRoom() {
  if (!CanRequestRoom("Join random room")) return false;
  AbandonResume();
  roomRequestPending_ = true;
  SendMessage(net::JoinRandomRoom{});
  return true;
}

bool RoomClient::RejoinRoom(const std::string& name) {
  if (!CanRequestRoom("Rejoin room")) return false;
  // The table kept for another room is not coming back.
  if (resume_ && resume_->roomName != name) AbandonResume();
  roomRequestPending_ = true;
  SendMessage(RejoinRequest(name));
  return true;
}

bool RoomClient::LeaveRoom(LeaveMode mode) {
  if (!InRoom() || state_ != State::Connected) return false;
  // The room itself stays until LeftRoom arrives; if leaving fails, the mark is taken back.
  room_->leaving = true;
  SendMessage(net::LeaveRoom{mode == LeaveMode::BecomeInactive});
  return true;
}

namespace {
// The getters below return references, so they need objects that outlive the call when there is no
// room.
const std::string kEmptyText;
const RoomProperties kNoProperties;
const std::vector<Player> kNoPlayers;
}  // namespace

const std::string& RoomClient::RoomName() const { return room_ ? room_->state.name : kEmptyText; }
int RoomClient::MaxPlayers() const { return room_ ? room_->state.options.maxPlayers : 0; }
bool RoomClient::IsRoomOpen() const { return room_ && room_->state.options.open; }
bool RoomClient::IsRoomVisible() const { return room_ && room_->state.options.visible; }
int32_t RoomClient::PlayerTtlMs() const { return room_ ? room_->state.options.playerTtlMs : 0; }
int32_t RoomClient::EmptyTtlMs() const { return room_ ? room_->state.options.emptyTtlMs : 0; }
const RoomProperties& RoomClient::Properties() const { return room_ ? room_->state.options.properties : kNoProperties; }
const std::vector<Player>& RoomClient::Players() const { return room_ ? room_->state.players : kNoPlayers; }

// The pointer leads into the player list and is invalid once players are added or removed.
const Player* RoomClient::FindPlayer(ActorNumber actor) const {
  if (!room_) return nullptr;
  for (const auto& player : room_->state.players) {
    if (player.actor == actor) return &player;
  }
  return nullptr;
}

// Casting const away is sound here, as the player belongs to this object and the method is not
// const.
Player* RoomClient::FindPlayerMutable(ActorNumber actor) { return const_cast<Player*>(FindPlayer(actor)); }

const Player* RoomClient::LocalPlayer() const { return room_ ? FindPlayer(room_->localActor) : nullptr; }

void RoomClient::SendRoomOptions(SetRoomOptions options) {
  if (!InRoom()) return;
  // The room service takes option changes from the master only, but for reopening the room,
  // which every peer does when a player drops during the game.
  const bool onlyOpen = !options.visible && !options.playerTtlMs && !options.emptyTtlMs && options.properties.empty();
  if (!IsMasterClient() && !onlyOpen) return;
  // Nothing changes locally yet: the getters show the new values when RoomOptionsChanged arrives.
  SendMessage(options);
}

void RoomClient::SetRoomOpen(bool open) {
  SetRoomOptions options;
  options.open = open;
  SendRoomOptions(std::move(options));
}

void RoomClient::SetRoomVisible(bool visible) {
  SetRoomOptions options;
  options.visible = visible;
  SendRoomOptions(std::move(options));
}

void RoomClient::SetPlayerTtl(int32_t ms) {
  SetRoomOptions options;
  options.playerTtlMs = ms;
  SendRoomOptions(std::move(options));
}

void RoomClient::SetEmptyRoomTtl(int32_t ms) {
  SetRoomOptions options;
  options.emptyTtlMs = ms;
  SendRoomOptions(std::move(options));
}

void RoomClient::SetCustomProperties(const RoomProperties& properties) {
  SetRoomOptions options;
  options.properties = properties;
  SendRoomOptions(std::move(options));
}

// ---- scene sync and networked creation --------------------------------------------------------

void RoomClient::LoadLevel(int32_t sceneIndex) {
  // On a peer that is not the master this loads the scene for that peer alone.
  if (IsMasterClient()) {
    SendMessage(LoadScene{sceneIndex});
    // Already applied here but not yet numbered by the room service. While such items remain,
    // ReportTableDigest sends nothing; each Sequenced takes one off.
    ++room_->ownItemsAwaitingNumber;
  }
  // Queued rather than loaded at once; Pump advances the loads.
  loads_.Queue(sceneIndex);
}

NetIdentity* RoomClient::Instantiate(const std::string& path, float x, float y, float z) {
  if (!InRoom()) {
    host_.Log("Instantiate " + path + " skipped: not in a room");
    return nullptr;
  }
  if (path.compare(0, kTemplateFolder.size(), kTemplateFolder) != 0) {
    host_.Log("Instantiate " + path + " skipped: templates live under " + std::string(kTemplateFolder));
    return nullptr;
  }
  // A view holds the creator's actor number in its upper bits and a running number in its lower
  // ones. `kFirstCreatedView` has to be a power of two for this to be a mask of the lower bits.
  const ViewId counterMask = kFirstCreatedView - 1;
  // A running number beyond its bits would spill into the actor's part and yield another player's
  // view; an actor number too large for the upper bits would lose its top.
  if (createdCounter_ >= counterMask || room_->localActor >= (1 << (32 - kCreatedViewShift))) {
    host_.Log("Instantiate " + path + " skipped: no identities left for this player");
    return nullptr;
  }
  // For actor 3 the first object gets (3 << kCreatedViewShift) | 1, and NetIdentity::Creator
  // shifts the 3 back out.
  const ViewId view = (static_cast<ViewId>(room_->localActor) << kCreatedViewShift) | (createdCounter_ + 1);
  NetIdentity* identity = host_.CreateFromTemplate(path, x, y, z, view);
  if (!identity) {
    host_.Log("Instantiate " + path + " skipped: no such template");
    return nullptr;
  }
  // Raised only after the template was found, so a failed creation uses up no number.
  ++createdCounter_;
  Register(*identity);
  SendMessage(CreateObject{view, path, x, y, z});
  // The object exists here before the room service has numbered it; ObjectCreated for it is
  // skipped unless it is a replay.
  ++room_->ownItemsAwaitingNumber;
  return identity;
}

// ---- room-wide actions ------------------------------------------------------------------------

void RoomClient::Send(NetIdentity& identity, const std::string& name, ActionTarget target, ActionArgs args) {
  if (!InRoom() || state_ != State::Connected) {
    host_.Log("Action " + name + " on view " + ViewText(identity.View()) + " lost: not in a room");
    return;
  }
  // View 0 means that the identity has none, so no peer could find the receiver.
  if (identity.View() == 0) {
    DropAction(0, name, "the identity has no view");
    return;
  }
  switch (target) {
    case ActionTarget::All:
    case ActionTarget::AllBuffered:
      // Runs here at once, without waiting for the service. The AllViaServer targets do not run
      // here; their handlers run when ActionDelivered comes in, in their place among the other
      // items.
      RunAction(identity, name, args);
      break;
    case ActionTarget::Master:
      if (IsMasterClient()) {
        RunAction(identity, name, args);
        // The master is this peer itself, so nothing needs to be sent.
        return;
      }
      break;
    case ActionTarget::OthersBuffered:
    case ActionTarget::AllViaServer:
    case ActionTarget::AllViaServerBuffered:
      break;
  }
  // The handler above may have left the room or dropped the connection.
  if (!InRoom() || state_ != State::Connected) return;
  SendMessage(SendAction{identity.View(), name, target, std::move(args)});
  // Just these two targets were run here ahead of their number.
  if (target == ActionTarget::All || target == ActionTarget::AllBuffered) ++room_->ownItemsAwaitingNumber;
}

bool RoomClient::ReportTableDigest(const std::string& digest) {
  // The digest is sent together with `lastApplied_`, so the table must stand exactly at that
  // number. During the catch-up, or with own items applied but not numbered, it does not, and a
  // comparison with other peers would show false differences. False means that nothing was sent.
  if (!InRoom() || state_ != State::Connected || room_->catchingUp || room_->ownItemsAwaitingNumber > 0) return false;
  SendMessage(net::ReportTableDigest{lastApplied_, digest});
  return true;
}

void RoomClient::RunAction(NetIdentity& identity, const std::string& name, const ActionArgs& args) {
  // An action that cannot run is logged and dropped, and the items after it are still applied.
  switch (identity.Invoke(name, args)) {
    case NetIdentity::InvokeResult::Ran: return;
    case NetIdentity::InvokeResult::NoHandler: DropAction(identity.View(), name, "no handler"); return;
    case NetIdentity::InvokeResult::ArgumentsMismatch:
      DropAction(identity.View(), name, "arguments do not match the handler");
      return;
  }
}

void RoomClient::DropAction(ViewId view, const std::string& name, std::string_view why) {
  host_.Log("Dropped action " + name + " on view " + ViewText(view) + ": " + std::string(why));
}

// ---- incoming ---------------------------------------------------------------------------------

void RoomClient::Handle(const ServerMessage& message) {
  // Unpacks the message for the overload of its own type. An alternative without such an overload
  // would convert back to ServerMessage and make this call itself without end.
  std::visit([this](const auto& value) { Handle(value); }, message);
}

namespace {

// `%XX` escapes back to their bytes; a broken escape stays as it is.
std::string PercentDecoded(std::string_view text) {
  // Gives 0 to 15 for a hex digit in either case, and -1 for other characters.
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie within the text. In "Room%20A" the digits 2 and 0 give 2 * 16 + 0 = 32,
    // a space; in "50%" the sign is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
        hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

bool RoomClient::HopToRoomServer(const OperationFailed& failure) {
  const auto hash = failure.message.find('#');
  if (hash == std::string::npos) return false;
  const std::string url = failure.message.substr(0, hash);
  if (url.rfind("ws://", 0) != 0 && url.rfind("wss://", 0) != 0) return false;
  // The first redirection counts as 1, so three are followed and the fourth is refused.
  const int hops = hop_ ? hop_->hops + 1 : 1;
  // Servers that keep sending the request on to one another: give up.
  if (hops > 3) {
    hop_.reset();
    return false;
  }
  // Read before the address is overwritten below. Later hops pass the first server on, so a failed
  // chain returns to where it began and not to a server in the middle.
  const std::string fromUrl = hop_ ? hop_->fromUrl : settings_.serverUrl;
  hop_ = ServerHop{failure.operation, PercentDecoded(std::string_view(failure.message).substr(hash + 1)), fromUrl, hops};
  host_.Log("Room " + hop_->roomName + " is on " + url + ": going there");
  settings_.serverUrl = url;
  // Still pending from the game's point of view, so other room requests are refused during the
  // hop.
  roomRequestPending_ = true;
  // This state together with `hop_` is how HandleHopClose recognises the coming close as the start
  // of the next connection.
  state_ = State::Disconnecting;
  transport_->Close();
  return true;
}

// True means that the close was a step of a hop and has been dealt with, so listeners hear
// nothing; false leaves it to the ordinary handling.
bool RoomClient::HandleHopClose(std::string_view reason) {
  if (!hop_) return false;
  if (state_ == State::Disconnecting) {
    // This server left on purpose: on to the room's.
    state_ = State::Disconnected;
    // The old connection's marks go, and the new connection uses the address that HopToRoomServer
    // stored.
    attempt_ = Attempt{};
    StartConnection(false);
    return true;
  }
  if (!hop_->returning) {
    // The room's server could not be reached: back to the first server, which the game never
    // saw this peer leave, so the player carries on from there.
    host_.Log("The server of room " + hop_->roomName + " cannot be reached (" + std::string(reason) +
              "): back to " + hop_->fromUrl);
    // Tells the next Welcome to report the failed request instead of sending it again, and a
    // further close that there is no server left to go back to.
    hop_->returning = true;
    settings_.serverUrl = hop_->fromUrl;
    state_ = State::Disconnected;
    attempt_ = Attempt{};
    StartConnection(false);
    return true;
  }
  // The first server is gone as well: the request fails, and the connection is lost.
  const ServerHop hop = *hop_;
  // Cleared before the listeners are told, hence the copy: they may start something new that must
  // not look like part of this hop.
  hop_.reset();
  NotifyHopFailed(hop);
  return false;
}

void RoomClient::NotifyHopFailed(const ServerHop& hop) {
  // Cleared first, so a listener can ask for another room from within the call.
  roomRequestPending_ = false;
  Notify([&](RoomListener& l) {
    l.OnJoinRoomFailed(ErrorCode::RoomNotFound, "The server of room " + hop.roomName + " cannot be reached");
  });
}

void RoomClient::Handle(const TransportClosed& closed) {
  if (HandleHopClose(closed.reason)) return;
  // A connection given up after an unanswered test was lost, though this peer closed it.
  const DisconnectCause cause = attempt_.givenUp                   ? DisconnectCause::ConnectionLost
                                : state_ == State::Disconnecting   ? DisconnectCause::ClientRequest
                                : attempt_.refusedHello            ? DisconnectCause::ServerRefused
                                : attempt_.opened                  ? DisconnectCause::ConnectionLost
                                                                   : DisconnectCause::ConnectFailed;
  if (state_ == State::Disconnected) return;
  // Saved because `attempt_` is cleared below, while the end of this method still needs it.
  const bool givenUp = attempt_.givenUp;
  state_ = State::Disconnected;
  // All state is settled before the listeners are told, since one of them may connect again at
  // once.
  attempt_ = Attempt{};
  roomRequestPending_ = false;
  if (cause != DisconnectCause::ClientRequest) host_.Log("Disconnected from the room service: " + closed.reason);
  if (cause == DisconnectCause::ConnectFailed && settings_.serverUrl != homeUrl_) {
    // The server a hop led to is gone: the first server knows where the room is now, or that it is gone.
    host_.Log("The next connection goes back to " + homeUrl_);
    settings_.serverUrl = homeUrl_;
  }
  // A connection that was lost keeps the table for a resume; a close by request, a refusal or a
  // failed connect does not.
  ForgetRoom(cause == DisconnectCause::ConnectionLost ? KeepTable::ForResume : KeepTable::No);
  Notify([cause](RoomListener& l) { l.OnDisconnected(cause); });
  // A connection given up by the test of a page that came back: the page is back now, so it
  // takes its seat back now, not at the reconnect watcher's next interval.
  if (givenUp && resume_ && state_ == State::Disconnected) ReconnectAndRejoin();
}

void RoomClient::Handle(const Welcome& message) {
  // A Welcome that comes after Disconnect finds the state Disconnecting and is ignored.
  if (state_ != State::Welcoming) return;
  state_ = State::Connected;
  region_ = message.region;
  if (hop_ && hop_->returning) {
    // Back where the game left this peer, connected as it thinks: only the request failed.
    const ServerHop hop = *hop_;
    // Cleared ahead of the notification, so that a request made by a listener is not mixed up with
    // the old hop.
    hop_.reset();
    NotifyHopFailed(hop);
    return;
  }
  if (hop_) {
    // Arrived at the room's server: the request goes on from here, unseen by the game.
    roomRequestPending_ = true;
    // A rejoin goes on as a rejoin, with its resume point if the kept table is of that room. The
    // other operations become a join by name, since the first server has already named the room.
    if (hop_->operation == Operation::Rejoin) {
      SendMessage(RejoinRequest(hop_->roomName));
    } else {
      SendMessage(net::JoinRoom{hop_->roomName});
    }
    return;
  }
  Notify([](RoomListener& l) { l.OnConnected(); });
  // Checked again because a listener of OnConnected may have disconnected or asked for a room
  // itself.
  if (attempt_.rejoinAfterWelcome && state_ == State::Connected && !room_ && !roomRequestPending_) {
    attempt_.rejoinAfterWelcome = false;
    roomRequestPending_ = true;
    SendMessage(RejoinRequest(lastRoomName_));
  }
}

void RoomClient::Handle(const Joined& message) {
  roomRequestPending_ = false;
  hop_.reset();
  const bool known = std::any_of(message.room.players.begin(), message.room.players.end(),
                                 [&](const Player& p) { return p.actor == message.localActor; });
  // Without an entry of its own this peer would be in a room without a local player, and created
  // views need a positive actor number.
  if (!known || message.localActor <= 0) {
    host_.Log("Joined message skipped: the local actor " + std::to_string(message.localActor) +
              " is not in the player list");
    return;
  }
  // A fresh table (a join, or a rejoin the room could not resume) starts from nothing.
  if (!resume_ || resume_->roomName != message.room.name) AbandonResume();
  resume_.reset();
  room_ = CurrentRoom{message.room, message.localActor};
  // PlayerEntered finds its place by binary search, which needs the list in order of actor
  // numbers.
  std::sort(room_->state.players.begin(), room_->state.players.end(),
            [](const Player& a, const Player& b) { return a.actor < b.actor; });
  // Outlives the room, as ReconnectAndRejoin needs the name after the connection has gone.
  lastRoomName_ = message.room.name;
  Notify([](RoomListener& l) { l.OnJoinedRoom(); });
}

void RoomClient::Handle(const OperationFailed& message) {
  switch (message.operation) {
    case Operation::Create:
      roomRequestPending_ = false;
      Notify([&](RoomListener& l) { l.OnCreateRoomFailed(message.code, message.message); });
      break;
    case Operation::Join:
    case Operation::JoinRandom:
    case Operation::Rejoin:
      // If the hop starts, the listeners are told nothing yet: the outcome comes from the other
      // server or from the hop's failure.
      if (message.code == ErrorCode::RoomOnAnotherServer && HopToRoomServer(message)) break;
      hop_.reset();
      // Cleared before the listeners run, so they can try another room at once.
      roomRequestPending_ = false;
      // Only the room's own answer ends the hope of getting the kept table back.
      if (message.code == ErrorCode::RoomNotFound || message.code == ErrorCode::NoSeatToRejoin ||
          message.code == ErrorCode::TableHistoryIncomplete) {
        AbandonResume();
      }
      Notify([&](RoomListener& l) { l.OnJoinRoomFailed(message.code, message.message); });
      break;
    case Operation::Hello:
      // Just noted here; the disconnection is reported when the transport closes, with this as its
      // cause.
      attempt_.refusedHello = true;
      host_.Log("Room service refused the connection: " + message.message);
      break;
    case Operation::Leave:
      if (room_) room_->leaving = false;
      host_.Log("Leaving the room failed: " + message.message);
      break;
    case Operation::SetOptions:
    case Operation::Other:
      host_.Log("Room service request failed: " + message.message);
      break;
  }
}

void RoomClient::Handle(const Refused& message) {
  host_.Log("Room service refused a message: " + message.reason);
  // A refused item of this peer's own never gets its number; waiting for it would silence the
  // table's digest for the rest of the stay.
  if (room_) room_->ownItemsAwaitingNumber = 0;
}

void RoomClient::Handle(const PlayerEntered& message) {
  if (!room_ || message.player.actor <= 0) return;
  auto& players = room_->state.players;
  // An actor who comes back replaces the entry kept while inactive, so the list has one entry for
  // each actor.
  if (Player* existing = FindPlayerMutable(message.player.actor)) {
    *existing = message.player;
    existing->active = true;
  } else {
    // With actors 1, 2 and 5 in the list, actor 3 goes in before 5 and the order holds.
    auto at = std::lower_bound(players.begin(), players.end(), message.player.actor,
                               [](const Player& p, ActorNumber actor) { return p.actor < actor; });
    players.insert(at, message.player)->active = true;
  }
  // A copy, so the listeners' argument does not depend on the list.
  Player entered = *FindPlayer(message.player.actor);
  Notify([&](RoomListener& l) { l.OnPlayerEnteredRoom(entered); });
}

void RoomClient::Handle(const PlayerLeft& message) {
  if (!room_) return;
  Player* player = FindPlayerMutable(message.actor);
  if (!player) {
    host_.Log("Player-left message skipped: no actor " + std::to_string(message.actor) + " in the room");
    return;
  }
  // Copied before the entry can be erased, since the listeners are told about the player
  // afterwards.
  Player left = *player;
  left.active = false;
  if (message.inactive) {
    // An inactive player keeps the entry, and with it the actor number; one who is gone for good
    // loses it.
    player->active = false;
  } else {
    auto& players = room_->state.players;
    // The pointer's distance from the start of the array gives the index; `player` is invalid
    // after this line.
    players.erase(players.begin() + (player - players.data()));
  }
  Notify([&](RoomListener& l) { l.OnPlayerLeftRoom(left, message.inactive); });
}

void RoomClient::Handle(const MasterChanged& message) {
  if (!room_) return;
  // A master who is not in the list is refused, and the room keeps the one it had.
  const Player* master = FindPlayer(message.master);
  if (!master) {
    host_.Log("Master change skipped: no actor " + std::to_string(message.master) + " in the room");
    return;
  }
  room_->state.master = message.master;
  Player copy = *master;
  Notify([&](RoomListener& l) { l.OnMasterClientSwitched(copy); });
}

void RoomClient::Handle(const RoomOptionsChanged& message) {
  if (!room_) return;
  ApplyChange(room_->state.options, message);
  Notify([](RoomListener& l) { l.OnRoomPropertiesChanged(); });
}

void RoomClient::Handle(const NicknameChanged& message) {
  // Without a room, or for an unknown actor, the lookup gives null and nothing happens; listeners
  // are not told of a new name.
  if (Player* player = FindPlayerMutable(message.actor)) player->nickname = message.nickname;
}

void RoomClient::Handle(const ActionDelivered& message) {
  if (!InRoom()) return;
  // Counted before the view is looked up: an action that is dropped still has its place in the
  // numbering.
  Applied(message.sequence);
  NetIdentity* identity = FindIdentity(message.view);
  if (!identity) {
    DropAction(message.view, message.name, "unknown view");
    return;
  }
  // Set just around the handler, so code that runs within it can tell a replay from a live action.
  replaying_ = message.replayed;
  RunAction(*identity, message.name, message.args);
  replaying_ = false;
}

void RoomClient::Handle(const SceneSwitched& message) {
  if (!InRoom() || !syncScene_) return;
  Applied(message.sequence);
  // The master queued its own switch when it made it; a replay (rejoin) loads it again.
  if (message.sender == room_->localActor && !message.replayed) return;
  // The dispatch stops here; the items behind the switch wait for the new scene.
  loads_.Queue(message.sceneIndex);
}

void RoomClient::Handle(const ObjectCreated& message) {
  if (!InRoom()) return;
  Applied(message.sequence);
  const bool ownCreation = message.creator == room_->localActor;
  if (ownCreation && !message.replayed) return;  // made locally when it was sent
  auto skip = [&](std::string_view why) {
    host_.Log("Creation of " + message.path + " with view " + ViewText(message.view) + " skipped: " + std::string(why));
  };
  // The upper bits must match the creator: an object of actor 3 needs a view that gives 3 when
  // shifted down. The test for a positive creator comes first, before the cast to an unsigned
  // type.
  if (message.creator <= 0 || message.view < kFirstCreatedView ||
      (message.view >> kCreatedViewShift) != static_cast<ViewId>(message.creator)) {
    return skip("the view does not belong to its creator");
  }
  // With two objects on one view, an arriving action would have no single receiver.
  if (FindIdentity(message.view)) return skip("the view is taken");
  if (message.path.compare(0, kTemplateFolder.size(), kTemplateFolder) != 0) return skip("not a template path");
  NetIdentity* identity = host_.CreateFromTemplate(message.path, message.x, message.y, message.z, message.view);
  if (!identity) return skip("no such template");
  Register(*identity);
  // After a rejoin the replay brings back this player's own objects, and new ones must not reuse
  // their numbers: if the counter is 0 and a replayed view has 7 in its lower bits, the counter
  // becomes 7 and the next object gets 8.
  if (ownCreation) createdCounter_ = std::max(createdCounter_, message.view & (kFirstCreatedView - 1));
}

void RoomClient::Handle(const ObjectsDestroyed& message) {
  if (!InRoom()) return;
  Applied(message.sequence);
  // Must not go through, as 0 is the value with which this file clears the created objects of a
  // whole room.
  if (message.owner <= 0) {
    host_.Log("Destroy of created objects skipped: bad owner " + std::to_string(message.owner));
    return;
  }
  identities_.DestroyCreatedObjects(message.owner);
}

void RoomClient::Handle(const LeftRoom&) {
  if (!room_) return;
  // The room is gone before the listeners are told, so they already see this peer outside it.
  // After a wanted leave nothing is kept for a resume.
  ForgetRoom(KeepTable::No);
  Notify([](RoomListener& l) { l.OnLeftRoom(); });
}

void RoomClient::Handle(const Sequenced& message) {
  if (!InRoom()) return;
  Applied(message.sequence);
  // The count can already be zero, because Refused resets it while other items are still on their
  // way.
  if (room_->ownItemsAwaitingNumber > 0) --room_->ownItemsAwaitingNumber;
}

void RoomClient::Handle(const CaughtUp& message) {
  if (!InRoom() || !room_->catchingUp) return;
  // Cleared before the listeners run, so one of them can report a digest straight away.
  room_->catchingUp = false;
  Applied(message.sequence);
  Notify([](RoomListener& l) { l.OnCaughtUp(); });
}

void RoomClient::Handle(const TablesDiffer& message) {
  if (!InRoom()) return;
  Notify([&](RoomListener& l) { l.OnTablesDiffer(message.sequence, message.actors); });
}

void RoomClient::Handle(const Pong& message) {
  // Any answer shows that the connection lives, even if it belongs to an earlier ping than the
  // test's.
  attempt_.probeDeadline.reset();
  const uint64_t sent = message.clientTimeUs;
  const uint64_t now = Microseconds(now_);
  // The values are unsigned, so a time ahead of the clock would wrap round to a huge difference.
  if (sent > now) return;
  // Whole milliseconds, rounded down: 48700 microseconds give 48. The cap keeps the value within
  // the signed field.
  pingMs_ = static_cast<int32_t>(std::min<uint64_t>((now - sent) / 1000, INT32_MAX));
}

// Created objects go with the room, unless the table waits for a resume: a fresh rejoin replays
// their creation, a resume keeps them.
void RoomClient::ForgetRoom(KeepTable keep) {
  if (room_ && keep == KeepTable::ForResume) {
    // The name and the last applied number are what RejoinRequest needs to ask for the items
    // missed since.
    resume_ = ResumePoint{room_->state.name, lastApplied_};
  } else {
    if (room_) identities_.DestroyCreatedObjects(0);
    resume_.reset();
    lastApplied_ = 0;
  }
  // Comes last, as both branches above still read the room.
  room_.reset();
}

}  // namespace wabah::net
