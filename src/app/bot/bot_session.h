#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/bot/bot_command.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::cli {
class LineReader;
}  // namespace wabah::cli

namespace wabah::bot {

// One headless peer of the whole game: the menu and game scenes from the built-in configuration,
// the room service reached over a native WebSocket, and a script of commands that press, tap and
// type by object name as a player would. Between commands and while it waits for the next one
// the peer runs frames in real time, so its connection keeps its heartbeat and room traffic is
// applied as it comes.
//
// Standard output carries only what `table` and `status` print, one JSON line each; complaints
// about a command (an unknown object, a control that is not a button, ...) go to standard error
// and the script goes on.
class BotSession {
 public:
  struct Settings {
    std::string serverUrl;
    std::string nickname;
    // Echo the game's diagnostic log to standard error.
    bool echoLog = false;
    // Where the peer keeps its user key and its seat across runs (BotSeatFile); empty: nowhere,
    // a new key every run.
    std::string seatFile;
    // CA certificates (PEM) trusted besides the system's store on wss:// addresses; empty: none.
    std::string caFile{};
  };

  BotSession(Settings settings, std::ostream& out, std::ostream& err);
  ~BotSession();
  BotSession(const BotSession&) = delete;
  BotSession& operator=(const BotSession&) = delete;

  // False, with the reason on standard error, when the built-in configuration or the CA file is
  // refused.
  bool Start();
  // Runs commands until `quit` or the end of the input.
  void Run(cli::LineReader& input);

 private:
  enum class Next { Continue, Stop };
  using Clock = std::chrono::steady_clock;

  Next Execute(const std::string& line);
  void Press(const BotCommand& command);
  void Tap(const BotCommand& command);
  void Type(const BotCommand& command);
  void Choose(const BotCommand& command);
  void PrintTable();
  void PrintStatus();
  // One frame of `dt` seconds.
  void Frame(float dt);
  // Frames in real time until `until`.
  void RunFramesUntil(Clock::time_point until);
  void Complain(const std::string& message);

  Settings settings_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<platform::App> app_;
  Clock::time_point lastFrame_;
};

}  // namespace wabah::bot
