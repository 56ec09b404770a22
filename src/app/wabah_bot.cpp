// wabah-bot: a headless peer that plays the whole game natively against a room service. It reads
// commands from standard input, one a line, and presses, taps and types by scene object name as a
// player would; `table` prints the peer's copy of the table as one JSON line.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "app/bot/bot_command.h"
#include "app/bot/bot_session.h"
#include "app/cli/line_reader.h"

int main(int argc, char** argv) {
  wabah::bot::BotSession::Settings settings{"ws://127.0.0.1:8080/ws", "wabah-bot", false, {}};

  CLI::App app{"wabah-bot: one headless peer of the game; commands on standard input, tables on standard output"};
  app.add_option("--server", settings.serverUrl, "Room service address, ws://HOST:PORT/ws or wss://…")
      ->capture_default_str();
  app.add_option("--ca-file", settings.caFile,
                 "CA certificates (PEM) trusted besides the system's store, for a wss:// server");
  app.add_option("--nick", settings.nickname, "Nickname the peer connects with")->capture_default_str();
  app.add_option("--seat-file", settings.seatFile,
                 "File that keeps the peer's user key and seat, so a restarted peer takes its seat back "
                 "(created for its owner only)");
  app.add_flag("--log", settings.echoLog, "Echo the game's diagnostic log to standard error");
  app.footer("Commands: " + std::string(wabah::bot::BotCommandSummary()));
  CLI11_PARSE(app, argc, argv);

  wabah::bot::BotSession session(settings, std::cout, std::cerr);
  if (!session.Start()) return 1;
  wabah::cli::LineReader input(std::cin);
  session.Run(input);
  return 0;
}
