#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/cli/command_parser.h"
#include "app/cli/line_reader.h"
#include "net/native/web_socket_transport.h"

namespace wabah::cli {

// One wabah-cli run: a connection to the room service driven by commands, with every
// notification printed as a JSON line on `out` and every refused command explained on `err`.
class CliSession final : public net::TransportEvents {
 public:
  struct Settings {
    std::string url;
    std::string nickname;
    // After the last command, how long notifications still in flight are waited for.
    std::chrono::milliseconds grace{200};
    // What a wss:// connection trusts; none: the system's certificate store.
    std::shared_ptr<const net::TlsClientContext> tls = nullptr;
  };

  CliSession(Settings settings, std::ostream& out, std::ostream& err);

  // Connects, then runs commands from `input` until `quit` or the end of the input.
  void Run(LineReader& input);

  void OnTransportOpen() override;
  void OnTransportFrame(std::string_view frame) override;
  void OnTransportClosed(std::string_view reason) override;

 private:
  using Clock = std::chrono::steady_clock;

  // Connecting and Closing hold the next command back until the connection settles, so that
  // commands act on a known connection and lines come out in the order things happened.
  enum class Link { Connecting, Open, Closing, Closed };

  enum class Next { Continue, Stop };

  void Connect();
  Next Execute(const std::string& line, Clock::time_point now);
  void Run(const ServerRequest& request);
  void Run(const CreateObjectRequest& create);
  void Run(const PingRequest& ping);
  void Run(const DropConnection& drop);
  void Run(const Reconnect& reconnect);
  void Send(const net::ClientMessage& message);
  bool RequireOpen();
  void PollFor(std::chrono::milliseconds duration);
  void Print(const std::string& line);
  void Complain(std::string_view message);
  static uint64_t NowUs();

  Settings settings_;
  std::ostream& out_;
  std::ostream& err_;
  net::WebSocketTransport transport_;
  std::string userKey_;  // secret: sent in the hello only
  Link link_ = Link::Closed;
  bool rejoinOnOpen_ = false;
  std::optional<std::string> lastRoom_;
  net::ActorNumber actor_ = 0;
  uint32_t createdObjects_ = 0;
  Clock::time_point waitUntil_{};
  uint64_t lineNumber_ = 0;
};

}  // namespace wabah::cli
