// wabah-server: the room service and the web client's files on one port.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <unistd.h>


#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>

#include "app/usable_cores.h"
#include "server/accounts/account_commands.h"
#include "server/accounts/account_file.h"
#include "server/accounts/sign_in_service.h"
#include "server/front/json_log_formatter.h"
#include "server/front/server_front.h"

namespace {

namespace fs = std::filesystem;

// The web build's output, looked for next to this binary's build tree first.
std::string DefaultStaticDir() {
  // The error_code overloads report failure through `error` instead of throwing, so an unreadable
  // link only leads to the fallback path below.
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path folder = executable.parent_path();
    // Tried in order, the first existing folder wins. For a binary at /x/build/bin/wabah-server
    // these are /x/build/bin/web and then /x/build/web/dist.
    for (const fs::path& candidate : {folder / "web", folder.parent_path() / "web" / "dist"}) {
      if (fs::is_directory(candidate, error)) return candidate.string();
    }
  }
  // Relative to the working directory and returned without a check that it exists.
  return "build/web/dist";
}

}  // namespace

// Sets the defaults, declares the options over them, parses, and then takes one of two ways: an
// accounts command that works on the file and returns its own exit code, or the server, which is
// set up with logging and optional sign-in, listens, announces its address and runs. Start-up
// failures in the accounts file or in listening are written to standard error and give exit code
// 1.
int main(int argc, char** argv) {
  wabah::server::ServerFrontSettings settings;
  // A reference, so options bound to `limits` change the settings the server is built from.
  auto& limits = settings.limits;
  // The computed defaults have to be in place before the options are declared: capture_default_str
  // takes the text shown by --help from the variable at the moment it is called.
  settings.staticDir = DefaultStaticDir();
  settings.threads = wabah::UsableCores();
  // The durations are parsed as plain millisecond counts, starting from the defaults in
  // `settings`, and are written back once the parse is done. A new duration option needs both
  // halves, or its value never reaches the server.
  int64_t idleTimeoutMs = settings.idleTimeout.count();
  int64_t requestTimeoutMs = settings.requestTimeout.count();
  int64_t shutdownTimeoutMs = settings.shutdownTimeout.count();
  std::string logFormat = "text";

  CLI::App app{"wabah-server: the Wabah room service (WebSocket on /ws) and the web client on one port"};
  app.add_option("--bind", settings.bindAddress, "Address to listen on")->capture_default_str();
  // With 0 the port in `settings` stays 0; the one really in use is asked from the server after
  // Listen.
  app.add_option("--port", settings.port, "Port to listen on; 0 picks a free one")->capture_default_str();
  app.add_option("--static-dir", settings.staticDir,
                 "Folder of the web client's files; when missing, file requests answer 404")
      ->capture_default_str();
  app.add_option("--tls-cert", settings.tlsCertificate,
                 "Certificate chain (PEM); with --tls-key the port speaks HTTPS and WSS only");
  app.add_option("--tls-key", settings.tlsKey, "Private key (PEM) of the certificate");
  app.add_option("--redis", settings.redisUrl,
                 "Redis (redis://host:port) whose room directory this server shares with others");
  app.add_option("--public-url", settings.publicUrl,
                 "Where clients reach this server's room service (ws://host:port/ws or wss://…), told to "
                 "clients of the other servers for its rooms; needed with --redis");
  app.add_option("--region", settings.region, "Region name told to every client")->capture_default_str();
  // The check refuses 0 and anything above 1024 given on the command line. The default comes from
  // UsableCores, which returns at least 1.
  app.add_option("--threads", settings.threads,
                 "Threads, and room-service shards spread over them; by default the cores this process may run on")
      ->capture_default_str()
      ->check(CLI::Range(1u, 1024u));
  app.add_option("--connections-per-thread", settings.connectionsPerThread,
                 "Connections a thread takes before new ones open the next thread (a thread busy half "
                 "its time opens it sooner); idle threads sleep")
      ->capture_default_str()
      ->check(CLI::Range(1u, 1000000u));
  // From a tenth of a second to one day; a value outside, such as 50, is a parse error and the
  // server does not start.
  app.add_option("--idle-timeout-ms", idleTimeoutMs,
                 "A connection silent this long is dropped (pinged halfway)")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{100}, int64_t{86400000}));

  app.add_option("--request-timeout-ms", requestTimeoutMs,
                 "An HTTP request slower than this to arrive is closed")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{100}, int64_t{600000}));

  // Any other word is refused while parsing, so the code below needs to test for "json" only and
  // can take the rest as text.
  app.add_option("--log-format", logFormat, "Log lines on standard error as text or as one JSON object each")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json"}));
  app.add_option("--shutdown-timeout-ms", shutdownTimeoutMs,
                 "On SIGTERM, how long clients have to answer the going-away close before the server exits")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{0}, int64_t{600000}));
  // The options from here to --max-empty-ttl-ms write straight into `settings` or its limits, so
  // unlike the timeouts above they need no copy after the parse.
  app.add_option("--max-frame-bytes", limits.maxFrameBytes, "Largest frame a client may send")
      ->capture_default_str();
  app.add_option("--max-room-name", limits.maxRoomNameLength, "Longest room name, in bytes")
      ->capture_default_str();
  app.add_option("--max-nickname", limits.maxNicknameLength, "Longest nickname, in bytes")
      ->capture_default_str();
  app.add_option("--max-action-name", limits.maxActionNameLength, "Longest action name, in bytes")
      ->capture_default_str();
  app.add_option("--max-text", limits.maxTextLength,
                 "Longest text argument, property value or object path, in bytes")
      ->capture_default_str();
  app.add_option("--max-properties", limits.maxProperties, "Most custom properties of one room")
      ->capture_default_str();
  app.add_option("--max-players", limits.maxPlayersPerRoom,
                 "Most players of one room (also the size of a room created without a maximum)")
      ->capture_default_str();
  app.add_option("--max-retained", limits.maxRetainedPerRoom, "Most entries of one room's retained log")
      ->capture_default_str();
  app.add_option("--max-table-history-bytes", limits.maxTableHistoryBytesPerRoom,
                 "Bytes of table history one room keeps; past it the oldest go and fresh joiners are refused")
      ->capture_default_str();
  app.add_option("--max-retained-bytes", limits.maxRetainedBytesPerRoom,
                 "Bytes of retained log one room keeps; an item past it is refused")
      ->capture_default_str();
  app.add_option("--max-kept-bytes", limits.maxKeptBytes,
                 "Bytes of retained logs and table histories of all rooms together; an item past it is refused")
      ->capture_default_str();
  app.add_option("--max-rooms", limits.maxRooms, "Most rooms of the whole server")->capture_default_str();
  app.add_option("--max-rooms-per-connection", limits.maxRoomsPerConnection,
                 "Most rooms alive at once that one connection created")
      ->capture_default_str();
  app.add_option("--max-rooms-per-address", limits.maxRoomsPerAddress,
                 "Most rooms alive at once created from one address")
      ->capture_default_str();
  app.add_option("--max-connections-per-address", settings.maxConnectionsPerAddress,
                 "Most open connections from one address")
      ->capture_default_str();
  app.add_option("--max-connections", settings.maxConnections, "Most open connections of the whole server")
      ->capture_default_str();
  app.add_option("--byte-rate", limits.bytesPerSecond, "Bytes per second one connection may send, sustained")
      ->capture_default_str();
  app.add_option("--byte-burst", limits.byteBurst, "Bytes one connection may send at once above the byte rate")
      ->capture_default_str();
  app.add_option("--hello-timeout-ms", limits.helloTimeoutMs,
                 "A connection that has not said hello this long after it opened is closed")
      ->capture_default_str()
      ->check(CLI::Range(100, 3600000));
  app.add_option("--rate", limits.messagesPerSecond, "Messages per second one connection may send, sustained")
      ->capture_default_str();
  app.add_option("--burst", limits.messageBurst, "Messages one connection may send at once above the rate")
      ->capture_default_str();
  app.add_option("--send-queue-bytes", limits.sendQueueBytes,
                 "Output waiting for one connection beyond which it is dropped as a slow reader")
      ->capture_default_str();
  app.add_option("--player-ttl-ms", limits.defaultPlayerTtlMs,
                 "Default time a dropped player keeps its seat, unless the room sets its own")
      ->capture_default_str();
  app.add_option("--empty-ttl-ms", limits.defaultEmptyTtlMs,
                 "Default time an empty room lives on, unless the room sets its own")
      ->capture_default_str();
  // The upper bound is the largest 32-bit signed value, about 24.8 days in milliseconds. 0 is
  // accepted as well.
  app.add_option("--max-player-ttl-ms", limits.maxPlayerTtlMs,
                 "Longest time a room may keep a dropped player's seat; a room asking for more is refused")
      ->capture_default_str()
      ->check(CLI::Range(0, INT32_MAX));
  app.add_option("--max-empty-ttl-ms", limits.maxEmptyTtlMs,
                 "Longest time a room may live on empty; a room asking for more is refused")
      ->capture_default_str()
      ->check(CLI::Range(0, INT32_MAX));

  // Empty means the option was not given, which is read in two ways below: the server then runs
  // without a sign-in service, while the accounts commands fall back to accounts.json.
  std::string accountsFile;
  wabah::server::SignInLimits signInLimits;
  // Held as second counts for the parser and put back into `signInLimits` only when an accounts
  // file turns sign-in on.
  int64_t signInWindowS = signInLimits.window.count();
  int64_t tokenLifetimeS = signInLimits.tokenLifetime.count();
  app.add_option("--accounts", accountsFile,
                 "Accounts file: turns on the sign-in service on /api/v1/login/ (and is the file the accounts "
                 "commands change; accounts.json when not given)");
  app.add_option("--sign-in-user-failures", signInLimits.userFailures,
                 "Failed sign-ins of one user id within the window after which it is refused (429)")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  app.add_option("--sign-in-address-failures", signInLimits.addressFailures,
                 "Failed sign-ins from one address within the window after which it is refused (429)")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  app.add_option("--sign-in-window-s", signInWindowS, "Seconds failed sign-ins are counted and a refusal lasts")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{1}, int64_t{86400}));
  app.add_option("--token-lifetime-s", tokenLifetimeS, "Seconds the service keeps a token it gave out")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{1}, int64_t{31536000}));

  // wabah-server accounts add|list|remove: the accounts file, without starting the server.
  auto* accounts = app.add_subcommand("accounts", "Change or list the accounts file (--accounts)");
  // Exactly one of add, list and remove must follow, so a bare `accounts` is a parse error. The
  // dispatch after the parse relies on this.
  accounts->require_subcommand(1);
  // Lets an option unknown to a subcommand be looked up in its parent. Both levels need it: in
  // `accounts add u1 --accounts staff.json` the option passes from add to accounts and from there
  // to the app, where it is declared.
  accounts->fallthrough();
  // `userId` is bound to the USER argument of both add and remove, which works because only one of
  // them can be chosen in a run.
  std::string userId, employeeId, fullName;
  bool replace = false;
  auto* add = accounts->add_subcommand("add", "Add an account; the password is read from standard input");
  add->add_option("USER", userId, "User id")->required();
  add->add_option("--employee-id", employeeId, "Employee id the service answers with");
  add->add_option("--full-name", fullName, "Full name the service answers with");
  add->add_flag("--replace", replace, "Set the password and details of an existing account anew");
  add->fallthrough();
  auto* list = accounts->add_subcommand("list", "List the accounts (user id, employee id, full name)");
  list->fallthrough();
  auto* remove = accounts->add_subcommand("remove", "Remove an account");
  remove->add_option("USER", userId, "User id")->required();
  remove->fallthrough();

  // The macro returns from main itself, on a bad command line as well as after --help, so nothing
  // below runs in those cases.
  CLI11_PARSE(app, argc, argv);
  // Only now do the counts hold what the command line asked for; copying them before the parse
  // would keep the defaults.
  settings.idleTimeout = std::chrono::milliseconds(idleTimeoutMs);
  settings.requestTimeout = std::chrono::milliseconds(requestTimeoutMs);
  settings.shutdownTimeout = std::chrono::milliseconds(shutdownTimeoutMs);

  // Leaves main before the logger, the sign-in service and the server are set up. Server options
  // given along with an accounts command are still parsed and range-checked but have no effect.
  if (accounts->parsed()) {
    const std::string file = accountsFile.empty() ? "accounts.json" : accountsFile;
    if (add->parsed()) {
      return wabah::server::AddAccount(file, userId, employeeId, fullName, replace, std::cin, std::cout, std::cerr);
    }
    if (list->parsed()) return wabah::server::ListAccounts(file, std::cout, std::cerr);
    // Neither add nor list was chosen and one subcommand is required, so this must be remove.
    return wabah::server::RemoveAccount(file, userId, std::cout, std::cerr);
  }

  // Standard output carries only the "listening on" line, which scripts and tests read.
  spdlog::set_default_logger(spdlog::stderr_color_mt("wabah-server"));
  // Applies to the registered loggers, the default one set just above included. Text output keeps
  // spdlog's own format.
  if (logFormat == "json") spdlog::set_formatter(std::make_unique<wabah::server::JsonLogFormatter>());

  if (!accountsFile.empty()) {
    // Loaded here to stop the start-up with a clear message when the file can't be used. The
    // result goes no further: the sign-in service is given the path, not these accounts.
    auto loaded = wabah::server::AccountFile::Load(accountsFile);
    if (!loaded) {
      std::cerr << "wabah-server: " << loaded.error << "\n";
      return 1;
    }
    // Only a warning, the server starts all the same. It goes through spdlog and so follows
    // --log-format, unlike the fatal errors, which are written to standard error as they are.
    if (wabah::server::AccountFile::OpenToOthers(accountsFile)) {
      spdlog::warn("the accounts file {} may be read by others than its owner (chmod 600 it)", accountsFile);
    }
    // The limits must be complete before the next lines hand them to the service. When no accounts
    // file is named this block is skipped and `settings.signIn` keeps its default.
    signInLimits.window = std::chrono::seconds(signInWindowS);
    signInLimits.tokenLifetime = std::chrono::seconds(tokenLifetimeS);
    settings.signIn = std::make_shared<wabah::server::SignInService>(accountsFile, signInLimits);
  }

  wabah::server::ServerFront server(settings);
  std::string error;
  // Listening comes before the announcement, so the line on standard output appears only once the
  // port is open and its number is known.
  if (!server.Listen(error)) {
    std::cerr << "wabah-server: " << error << "\n";
    return 1;
  }
  const bool ipv6 = settings.bindAddress.find(':') != std::string::npos;
  // std::endl flushes, so a script reading through a pipe gets the line before Run takes over the
  // thread. Port() gives the real number even when --port was 0.
  std::cout << "wabah-server listening on "
            << (ipv6 ? "[" + settings.bindAddress + "]" : settings.bindAddress) << ":" << server.Port()
            << std::endl;
  server.Run();
  return 0;
}
