/*
 * Plays a script of commands against the room service and prints what the server sends. Run polls
 * the transport, whose events arrive through the OnTransport methods and move link_, and it takes
 * the next line only once link_ is settled and any wait is over. Execute passes a parsed command
 * to the matching Run overload, and those that send a message need an open link first.
 */
#include "app/cli/cli_session.h"

#include <deque>
#include <utility>
#include <variant>

#include "app/cli/notification_printer.h"
#include "net/user_key.h"
#include "net/wire_codec.h"

namespace wabah::cli {
namespace {

constexpr auto kIdleWait = std::chrono::milliseconds(5);
constexpr auto kCloseWait = std::chrono::milliseconds(1000);

}  // namespace

// transport_ is built from settings_, not from the moved-from parameter, so settings_ must stay
// declared before it. The key is made once, so a reconnect says hello with the same one.
CliSession::CliSession(Settings settings, std::ostream& out, std::ostream& err)
    : settings_(std::move(settings)),
      out_(out),
      err_(err),
      transport_(net::WebSocketTransport::Options{.tls = settings_.tls}),
      userKey_(net::MakeUserKey()) {}

void CliSession::Run(LineReader& input) {
  Connect();
  std::deque<std::string> pending;
  for (;;) {
    transport_.Poll(*this);
    while (auto line = input.TryTake()) pending.push_back(std::move(*line));
    const bool settled = link_ != Link::Connecting && link_ != Link::Closing;
    if (settled && Clock::now() >= waitUntil_) {
      // One command a turn, with a poll before the next. `pending` is checked before Ended, which
      // knows only the reader's own queue. A `wait` on the last line is still sat out.
      if (!pending.empty()) {
        std::string line = std::move(pending.front());
        pending.pop_front();
        if (Execute(line, Clock::now()) == Next::Stop) break;
        continue;
      }
      if (input.Ended()) break;
    }
    transport_.WaitForEvents(kIdleWait);
  }

  // What was sent last may still have answers on the way; then the socket closes cleanly.
  PollFor(settings_.grace);
  if (link_ == Link::Open || link_ == Link::Connecting) {
    transport_.Close();
    link_ = Link::Closing;
    // The close is confirmed by OnTransportClosed during a poll; the deadline ends the run even if
    // that does not come.
    const auto deadline = Clock::now() + kCloseWait;
    while (link_ == Link::Closing && Clock::now() < deadline) {
      transport_.WaitForEvents(kIdleWait);
      transport_.Poll(*this);
    }
  }
}

void CliSession::Connect() {
  link_ = Link::Connecting;
  actor_ = 0;
  transport_.Connect(settings_.url);
}

CliSession::Next CliSession::Execute(const std::string& line, Clock::time_point now) {
  // Counted when a line is run, not when it is read, and blank lines count too.
  ++lineNumber_;
  ParseResult parsed = ParseCommand(line);
  if (const auto* error = std::get_if<ParseError>(&parsed)) {
    Complain(error->message);
    return Next::Continue;
  }
  const Command& command = std::get<Command>(parsed);
  if (std::holds_alternative<Quit>(command)) return Next::Stop;
  if (const auto* wait = std::get_if<Wait>(&command)) {
    waitUntil_ = now + wait->duration;
    return Next::Continue;
  }
  // Quit and Wait are dealt with above and NoCommand does nothing, so `if constexpr` leaves out
  // these three, which have no Run overload. A new kind of command needs an overload, or this does
  // not compile.
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (!std::is_same_v<C, NoCommand> && !std::is_same_v<C, Quit> && !std::is_same_v<C, Wait>) {
          Run(c);
        }
      },
      command);
  return Next::Continue;
}

void CliSession::Run(const ServerRequest& request) {
  if (RequireOpen()) Send(request.message);
}

void CliSession::Run(const CreateObjectRequest& create) {
  if (!RequireOpen()) return;
  // The counter keeps going across rejoins, so identities stay unique for the same actor.
  const net::ViewId view = (static_cast<net::ViewId>(actor_) << net::kCreatedViewShift) | ++createdObjects_;
  Send(net::CreateObject{view, create.path, create.x, create.y, create.z});
}

void CliSession::Run(const PingRequest&) {
  if (RequireOpen()) Send(net::Ping{NowUs()});
}

void CliSession::Run(const DropConnection&) {
  if (!RequireOpen()) return;
  link_ = Link::Closing;
  transport_.Close();
}

void CliSession::Run(const Reconnect& reconnect) {
  const bool rejoin = reconnect.then == Reconnect::Then::RejoinLastRoom;
  // Checked before Connect, so a refused rejoin leaves the present connection as it is.
  if (rejoin && !lastRoom_) {
    Complain("no room was joined or created yet, so there is none to rejoin");
    return;
  }
  rejoinOnOpen_ = rejoin;
  Connect();
}

void CliSession::Send(const net::ClientMessage& message) { transport_.Send(net::EncodeFrame(message)); }

bool CliSession::RequireOpen() {
  if (link_ == Link::Open) return true;
  Complain("not connected; use reconnect first");
  return false;
}

void CliSession::PollFor(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  for (;;) {
    transport_.Poll(*this);
    const auto now = Clock::now();
    if (now >= deadline) return;
    // The cast rounds down: with 0.4 ms left the wait is 0 ms, and the loop polls on until the
    // deadline.
    transport_.WaitForEvents(std::min<std::chrono::milliseconds>(
        kIdleWait, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
  }
}

void CliSession::OnTransportOpen() {
  link_ = Link::Open;
  Send(net::Hello{net::kProtocolVersion, userKey_, settings_.nickname});
  if (rejoinOnOpen_ && lastRoom_) Send(net::RejoinRoom{*lastRoom_});
  rejoinOnOpen_ = false;
}

void CliSession::OnTransportFrame(std::string_view frame) {
  std::vector<net::ServerMessage> messages;
  const auto error = net::DecodeServerFrame(frame, messages);
  const uint64_t now = NowUs();
  // Whatever was decoded is handled even if the frame ended in an error. Leaving clears the actor
  // but keeps lastRoom_, so a later reconnect can rejoin that room.
  for (const auto& message : messages) {
    if (const auto* joined = std::get_if<net::Joined>(&message)) {
      lastRoom_ = joined->room.name;
      actor_ = joined->localActor;
    } else if (std::holds_alternative<net::LeftRoom>(message)) {
      actor_ = 0;
    }
    Print(NotificationLine(message, now));
  }
  if (error) Complain("the server sent a frame that does not decode: " + error->reason);
}

void CliSession::OnTransportClosed(std::string_view reason) {
  link_ = Link::Closed;
  actor_ = 0;
  rejoinOnOpen_ = false;
  Print(DisconnectedLine(reason));
}

void CliSession::Print(const std::string& line) { out_ << line << std::endl; }

void CliSession::Complain(std::string_view message) {
  err_ << "wabah-cli: line " << lineNumber_ << ": " << message << std::endl;
}

// Steady time, used both to stamp pings and to read pongs, so a change of the system's date does
// not upset the round trip.
uint64_t CliSession::NowUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

}  // namespace wabah::cli
