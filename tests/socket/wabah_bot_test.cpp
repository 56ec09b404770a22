// wabah-bot against the real wabah-server: headless peers of the whole game driven through their
// standard input, from the lobby's controls into the game scene, with their tables compared.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scenes/menu_scene_config.h"
#include "socket/server_process.h"

namespace wabah::socket_test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr auto kDeadline = 15s;

// One wabah-bot process with pipes on its standard input, output and error.
class BotProcess {
 public:
  BotProcess(const std::string& url, const std::string& nick) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      execl(WABAH_BOT_BINARY, WABAH_BOT_BINARY, "--server", url.c_str(), "--nick", nick.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_.fd = out[0];
    stderr_.fd = err[0];
  }

  ~BotProcess() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      // The bot ends by itself at the end of its input; a stuck one is killed.
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      int status = 0;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(5ms);
      }
    }
    for (int fd : {stdout_.fd, stderr_.fd}) {
      if (fd >= 0) close(fd);
    }
  }

  BotProcess(const BotProcess&) = delete;
  BotProcess& operator=(const BotProcess&) = delete;

  void Command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void Commands(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) Command(line);
  }

  std::optional<std::string> NextOutput() { return Next(stdout_); }
  std::optional<std::string> NextError() { return Next(stderr_); }

  // Asks for `what` ("status" or "table") until the answer passes `done`; that answer's line as
  // printed, or none when the deadline passed first.
  std::optional<std::string> Until(const std::string& what, const std::function<bool(const Json&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      Command(what);
      std::optional<std::string> line = NextOutput();
      if (!line) return std::nullopt;
      Json json = Json::parse(*line, nullptr, false);
      if (!json.is_discarded() && done(json)) return line;
      Command("wait 50");
    }
    return std::nullopt;
  }

 private:
  struct Pipe {
    int fd = -1;
    std::string buffer;
  };

  static std::optional<std::string> Next(Pipe& pipe) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
      if (size_t end = pipe.buffer.find('\n'); end != std::string::npos) {
        std::string line = pipe.buffer.substr(0, end);
        pipe.buffer.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd wait{pipe.fd, POLLIN, 0};
      if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t got = read(pipe.fd, chunk, sizeof(chunk));
      if (got <= 0) return std::nullopt;
      pipe.buffer.append(chunk, static_cast<size_t>(got));
    }
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  Pipe stdout_;
  Pipe stderr_;
};

class WabahBotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Started()) << server.Error();
    auto menu = scenes::MenuSceneConfig::Embedded();
    ASSERT_TRUE(menu) << menu.error;
    gameScene = menu.value->multiplayerScene;
  }

  static bool InRoomOf(const Json& status, size_t players) {
    return status["inRoom"] == true && status["players"] == players;
  }

  ServerProcess server{{}};
  int gameScene = 0;
};

TEST_F(WabahBotTest, AFacilitatorAndTwoRolePlayersReachTheGameAndAgreeOnTheTableAfterACube) {
  BotProcess ana(server.WebSocketUrl(), "Ana");
  BotProcess budi(server.WebSocketUrl(), "Budi");
  BotProcess citra(server.WebSocketUrl(), "Citra");
  for (BotProcess* bot : {&ana, &budi, &citra}) {
    ASSERT_TRUE(bot->Until("status", [](const Json& s) { return s["connected"] == true; })) << "never connected";
  }

  ana.Commands({"press OpenCreateRoomPanelButton", "type CreatePlayerNameInput Ana", "type RoomNameInput Pulau",
                "choose RoomSizeDropdown 1", "press CreateRoomButton"});
  ASSERT_TRUE(ana.Until("status", [](const Json& s) { return InRoomOf(s, 1) && s["master"] == true; }));
  size_t players = 1;
  for (auto [bot, nick] : {std::pair{&budi, "Budi"}, std::pair{&citra, "Citra"}}) {
    bot->Commands({"press OpenJoinRoomPanelButton", std::string("type JoinPlayerNameInput ") + nick,
                   "type JoinRoomNameInput Pulau", "press JoinRoomButton"});
    ++players;
    ASSERT_TRUE(bot->Until("status", [&](const Json& s) { return InRoomOf(s, players) && s["room"] == "Pulau"; }))
        << nick;
  }
  ASSERT_TRUE(ana.Until("status", [](const Json& s) { return InRoomOf(s, 3); }));

  ana.Command("press StartButton");
  for (BotProcess* bot : {&ana, &budi, &citra}) {
    ASSERT_TRUE(bot->Until("status", [&](const Json& s) { return s["scene"] == gameScene; }));
  }

  budi.Commands({"tap Jakarta", "press YellowPlusButton"});
  std::vector<std::string> tables;
  for (BotProcess* bot : {&ana, &budi, &citra}) {
    auto table = bot->Until("table", [](const Json& t) { return t["cities"][0]["yellowCube"] == 1; });
    ASSERT_TRUE(table);
    tables.push_back(*table);
  }
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[2], tables[0]);

  const Json table = Json::parse(tables[0]);
  EXPECT_EQ(table["supplies"]["amountYellowCube"], 23);
  EXPECT_EQ(table["cities"][0]["cityName"], "Jakarta");
  EXPECT_EQ(table["cities"].size(), 48u);
  // A parsed object sorts its keys, so their order is read from the line itself.
  const std::string& line = tables[0];
  EXPECT_LT(line.find("\"supplies\""), line.find("\"cities\""));
  EXPECT_LT(line.find("\"cities\""), line.find("\"turn\""));
  EXPECT_LT(line.find("\"turn\""), line.find("\"clock\""));
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST_F(WabahBotTest, ACommandThatCannotBeCarriedOutIsToldOnStandardErrorAndTheScriptGoesOn) {
  BotProcess bot(server.WebSocketUrl(), "Ana");
  struct Case {
    const char* command;
    const char* error;
  };
  const Case cases[] = {
      {"press NoSuchButton", "press: no shown object is named 'NoSuchButton'"},
      {"press MainPanel", "press: 'MainPanel' is not a button"},
      {"press CreateRoomButton", "press: no shown object is named 'CreateRoomButton'"},
      {"type OpenJoinRoomPanelButton Ana", "type: 'OpenJoinRoomPanelButton' is not a text field"},
      {"tap OpenJoinRoomPanelButton", "tap: 'OpenJoinRoomPanelButton' is not a board object"},
      {"choose MainPanel 1", "choose: 'MainPanel' is not a dropdown"},
      {"table", "table: the peer is not in the game scene"},
      {"frames many", "frames needs a whole number from 0 to 216000"},
      {"jump", "unknown command 'jump'"},
  };
  ASSERT_TRUE(bot.Until("status", [](const Json& s) { return s["connected"] == true; }));
  for (const Case& c : cases) {
    bot.Command(c.command);
    EXPECT_EQ(bot.NextError(), std::optional<std::string>(c.error)) << c.command;
  }
  // The one that cannot be pressed while hidden is pressed once its panel is shown.
  bot.Commands({"press OpenCreateRoomPanelButton", "choose RoomSizeDropdown 9", "status"});
  EXPECT_EQ(bot.NextError(), std::optional<std::string>("choose: 'RoomSizeDropdown' has 5 options, not 10"));
  auto status = bot.NextOutput();
  ASSERT_TRUE(status);
  EXPECT_EQ(Json::parse(*status)["scene"], 0);
}

}  // namespace
}  // namespace wabah::socket_test
