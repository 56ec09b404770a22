// wabah-cli: a protocol-level room-service client for operators and tests. It reads commands
// from standard input, one a line, and prints every notification as one JSON object a line.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "app/cli/cli_session.h"
#include "app/cli/command_parser.h"
#include "app/cli/line_reader.h"

// Parses the options over the defaults in `settings`, turns the ones that need it into their final
// form, then lets one session work through standard input. Exits with 2 when the CA file can't be
// used and 0 once the session's Run returns.
int main(int argc, char** argv) {
  wabah::cli::CliSession::Settings settings{"ws://127.0.0.1:8080/ws", "wabah-cli"};
  // CLI11 fills a plain integer here; the value goes back into `settings.grace` as milliseconds
  // after the parse.
  int64_t graceMs = settings.grace.count();

  CLI::App app{
      "wabah-cli: talks to a Wabah room service; commands on standard input, one JSON "
      "notification a line on standard output"};
  std::string caFile;
  app.add_option("--server", settings.url, "Room service address, ws://HOST:PORT/ws or wss://…")
      ->capture_default_str();
  app.add_option("--ca-file", caFile,
                 "CA certificates (PEM) trusted besides the system's store, for a wss:// server");
  app.add_option("--nick", settings.nickname, "Nickname sent with the hello")->capture_default_str();
  app.add_option("--grace-ms", graceMs,
                 "After the last command, how long answers still on the way are waited for")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{0}, int64_t{60000}));
  app.footer("Commands: " + std::string(wabah::cli::CommandSummary()));
  CLI11_PARSE(app, argc, argv);
  settings.grace = std::chrono::milliseconds(graceMs);
  // Without --ca-file, `settings.tls` keeps its default. A file that yields no context ends the
  // program here, before any command is read.
  if (!caFile.empty()) {
    std::string error;
    settings.tls = wabah::net::TlsClientContext::Make(caFile, error);
    if (!settings.tls) {
      std::cerr << "wabah-cli: " << error << '\n';
      return 2;
    }
  }

  wabah::cli::LineReader input(std::cin);
  wabah::cli::CliSession session(settings, std::cout, std::cerr);
  session.Run(input);
  return 0;
}
