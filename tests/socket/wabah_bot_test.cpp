// wabah-bot against the real wabah-server: headless peers of the whole game driven through their
// standard input, from the lobby's controls into the game scene, with their tables compared.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scenes/menu_scene_config.h"
#include "socket/server_process.h"
#include "socket/tool_process.h"

namespace wabah::socket_test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr auto kDeadline = 15s;

// One wabah-bot process; `status` and `table` answer on its output, complaints on its error.
class BotProcess : public ToolProcess {
 public:
  BotProcess(const std::string& url, const std::string& nick)
      : ToolProcess(WABAH_BOT_BINARY, {"--server", url, "--nick", nick}) {}

  void Commands(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) Command(line);
  }

  std::optional<std::string> NextOutput() { return NextLine(Stream::Output, kDeadline, AnyLine); }
  std::optional<std::string> NextError() { return NextLine(Stream::Error, kDeadline, AnyLine); }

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
  static bool AnyLine(const std::string&) { return true; }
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
