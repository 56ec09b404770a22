// wabah-bot against the real wabah-server: headless peers of the whole game driven through their
// standard input, from the lobby's controls into the game scene, with their tables compared.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scenes/menu_scene_config.h"
#include "socket/redis_process.h"
#include "socket/server_process.h"
#include "socket/tool_process.h"

namespace wabah::socket_test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr auto kDeadline = 15s;

// The yellow cubes on the board: the first infections' and those added since, all taken from the
// supply of 24.
int YellowOnBoard(const Json& table) {
  int onBoard = 0;
  for (const Json& city : table["cities"]) onBoard += city["yellowCube"].get<int>();
  return onBoard;
}

// One wabah-bot process; `status` and `table` answer on its output, complaints on its error.
class BotProcess : public ToolProcess {
 public:
  BotProcess(const std::string& url, const std::string& nick, std::vector<std::string> more = {})
      : ToolProcess(WABAH_BOT_BINARY, Arguments(url, nick, std::move(more))) {}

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
  static std::vector<std::string> Arguments(const std::string& url, const std::string& nick,
                                            std::vector<std::string> more) {
    std::vector<std::string> arguments{"--server", url, "--nick", nick};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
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

  // Through the lobby's controls: the first bot creates `room` for three, the others join it by
  // name, the first starts, and all of them reach the game scene.
  void SeatAtTable(const std::vector<BotProcess*>& bots, const std::vector<std::string>& nicks, const std::string& room) {
    for (BotProcess* bot : bots) {
      ASSERT_TRUE(bot->Until("status", [](const Json& s) { return s["connected"] == true; })) << "never connected";
    }
    bots[0]->Commands({"press OpenCreateRoomPanelButton", "type CreatePlayerNameInput " + nicks[0],
                       "type RoomNameInput " + room, "choose RoomSizeDropdown 1", "press CreateRoomButton"});
    ASSERT_TRUE(bots[0]->Until("status", [](const Json& s) { return InRoomOf(s, 1) && s["master"] == true; }));
    for (size_t k = 1; k < bots.size(); ++k) {
      bots[k]->Commands({"press OpenJoinRoomPanelButton", "type JoinPlayerNameInput " + nicks[k],
                         "type JoinRoomNameInput " + room, "press JoinRoomButton"});
      ASSERT_TRUE(bots[k]->Until("status", [&](const Json& s) { return InRoomOf(s, k + 1) && s["room"] == room; }))
          << nicks[k];
    }
    ASSERT_TRUE(bots[0]->Until("status", [&](const Json& s) { return InRoomOf(s, bots.size()); }));

    bots[0]->Command("press StartButton");
    for (BotProcess* bot : bots) {
      ASSERT_TRUE(bot->Until("status", [&](const Json& s) { return s["scene"] == gameScene; }));
    }
  }

  // Each bot's table line once its Jakarta holds `yellow` cubes; stops at the first bot that does
  // not get there in time, so fewer lines than bots tell which one.
  static std::vector<std::string> TablesOnceJakartaHolds(const std::vector<BotProcess*>& bots, int yellow) {
    std::vector<std::string> tables;
    for (BotProcess* bot : bots) {
      auto table = bot->Until("table", [&](const Json& t) { return t["cities"][0]["yellowCube"] == yellow; });
      if (!table) break;
      tables.push_back(*table);
    }
    return tables;
  }

  ServerProcess server{{}};
  int gameScene = 0;
};

TEST_F(WabahBotTest, AFacilitatorAndTwoRolePlayersReachTheGameAndAgreeOnTheTableAfterACube) {
  BotProcess ana(server.WebSocketUrl(), "Ana");
  BotProcess budi(server.WebSocketUrl(), "Budi");
  BotProcess citra(server.WebSocketUrl(), "Citra");
  ASSERT_NO_FATAL_FAILURE(SeatAtTable({&ana, &budi, &citra}, {"Ana", "Budi", "Citra"}, "Pulau"));

  budi.Commands({"tap Jakarta", "press YellowPlusButton"});
  const std::vector<std::string> tables = TablesOnceJakartaHolds({&ana, &budi, &citra}, 1);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[2], tables[0]);

  const Json table = Json::parse(tables[0]);
  EXPECT_EQ(table["supplies"]["amountYellowCube"], 24 - YellowOnBoard(table));
  EXPECT_EQ(table["cities"][0]["cityName"], "Jakarta");
  EXPECT_EQ(table["cities"].size(), 48u);
  // A parsed object sorts its keys, so their order is read from the line itself.
  const std::string& line = tables[0];
  EXPECT_LT(line.find("\"supplies\""), line.find("\"cities\""));
  EXPECT_LT(line.find("\"cities\""), line.find("\"turn\""));
  EXPECT_LT(line.find("\"turn\""), line.find("\"clock\""));
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

// Budi's bot keeps its seat in a file and is killed mid-game (no goodbye); while it is gone the
// facilitator puts another cube down. Started again with the same file, it takes back its own seat
// (the same actor, no new player) and rebuilds the table the others hold, byte for byte.
TEST_F(WabahBotTest, ABotKilledMidGameAndStartedAgainWithItsSeatFileTakesItsSeatBackWithTheSameTable) {
  std::string folder = (std::filesystem::temp_directory_path() / "wabah-bot-seat-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  struct RemoveFolder {
    std::string path;
    ~RemoveFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removeFolder{folder};
  const std::string seatFile = folder + "/budi.seat";
  const std::vector<std::string> withSeat{"--seat-file", seatFile};

  BotProcess ana(server.WebSocketUrl(), "Ana");
  auto budi = std::make_unique<BotProcess>(server.WebSocketUrl(), "Budi", withSeat);
  BotProcess citra(server.WebSocketUrl(), "Citra");
  ASSERT_NO_FATAL_FAILURE(SeatAtTable({&ana, budi.get(), &citra}, {"Ana", "Budi", "Citra"}, "Pulau"));
  auto status = budi->Until("status", [](const Json& s) { return s["inRoom"] == true; });
  ASSERT_TRUE(status);
  const Json budiActor = Json::parse(*status)["actor"];

  budi->Commands({"tap Jakarta", "press YellowPlusButton"});
  ana.Command("tap Jakarta");
  ASSERT_EQ(TablesOnceJakartaHolds({&ana, budi.get(), &citra}, 1).size(), 3u);
  // The seat is in the file once the game has made the pawn.
  const auto kept = [&] {
    std::ifstream in(seatFile);
    std::stringstream text;
    text << in.rdbuf();
    const Json json = Json::parse(text.str(), nullptr, false);
    return json.is_object() && json.contains("seat");
  };
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (!kept() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(kept()) << "the seat never reached " << seatFile;

  budi->Kill();
  budi.reset();
  ana.Command("press YellowPlusButton");
  ASSERT_TRUE(ana.Until("table", [](const Json& t) { return t["cities"][0]["yellowCube"] == 2; }));

  BotProcess budiAgain(server.WebSocketUrl(), "Budi", withSeat);
  ASSERT_TRUE(budiAgain.Until("status", [&](const Json& s) {
    return s["inRoom"] == true && s["scene"] == gameScene && s["actor"] == budiActor;
  })) << "the restarted bot is not back in its seat";
  const std::vector<std::string> tables = TablesOnceJakartaHolds({&ana, &budiAgain, &citra}, 2);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[2], tables[0]);
  const Json table = Json::parse(tables[0]);
  EXPECT_EQ(table["supplies"]["amountYellowCube"], 24 - YellowOnBoard(table));
  // Its seat, not a new one: the room still holds three players.
  EXPECT_TRUE(ana.Until("status", [](const Json& s) { return InRoomOf(s, 3); }));
}

// A whole game played by three bots to its end, through the controls a player presses: every
// bot ends with the same table (the end included) and the same digest.
class WabahBotGameEndTest : public WabahBotTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WabahBotGameEndTest, AGamePlayedToItsEndEndsTheSameOnEveryBot) {
  const bool victory = GetParam();
  BotProcess ana(server.WebSocketUrl(), "Ana");
  BotProcess budi(server.WebSocketUrl(), "Budi");
  BotProcess citra(server.WebSocketUrl(), "Citra");
  const std::vector<BotProcess*> bots{&ana, &budi, &citra};
  ASSERT_NO_FATAL_FAILURE(SeatAtTable(bots, {"Ana", "Budi", "Citra"}, victory ? "Menang" : "Kalah"));
  ana.Command("press EndSetupButton");
  ASSERT_TRUE(budi.Until("table", [](const Json& t) { return t["clock"]["isAlreadyEndSetup"] == true; }));
  if (victory) {
    budi.Commands({"tap ResearchTrack", "press CompleteResearchYellowButton", "press CompleteResearchRedButton",
                   "press CompleteResearchBlueButton", "press CompleteResearchBlackButton",
                   "press ResearchPanelCloseButton"});
    ASSERT_TRUE(budi.Until("table", [](const Json& t) { return t["endOfGame"]["totalResearch"] == 4; }));
  } else {
    for (int level = 1; level <= 8; ++level) budi.Commands({"tap OutbreakSpace" + std::to_string(level), "frames 2"});
    ASSERT_TRUE(budi.Until("table", [](const Json& t) { return t["endOfGame"]["outbreakLevel"] == 8; }));
  }
  budi.Command("press NextTurnButton");
  const char* end = victory ? "won" : "lost";
  std::vector<std::string> tables, digests;
  for (BotProcess* bot : bots) {
    auto table = bot->Until("table", [&](const Json& t) { return t["endOfGame"][end] == true; });
    ASSERT_TRUE(table) << "a bot did not see the game end";
    tables.push_back(*table);
    auto status = bot->Until("status", [](const Json&) { return true; });
    ASSERT_TRUE(status);
    digests.push_back(Json::parse(*status)["digest"].get<std::string>());
  }
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[2], tables[0]);
  EXPECT_EQ(digests[1], digests[0]);
  EXPECT_EQ(digests[2], digests[0]);
}

INSTANTIATE_TEST_SUITE_P(ToVictoryAndToDefeat, WabahBotGameEndTest, ::testing::Bool());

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

// Three servers over one Redis: a bot on each, the room on the first. The others ask their own
// server for it, are told where it lives and go there by themselves.
class WabahBotOverThreeServers : public WabahBotTest {
 protected:
  void SetUp() override {
    WabahBotTest::SetUp();
    ASSERT_TRUE(redis.Ready()) << "redis-server did not start";
    for (int i = 0; i < 3; ++i) {
      const uint16_t port = FreeLoopbackPort();
      servers.push_back(std::make_unique<ServerProcess>(std::vector<std::string>{
          "--port", std::to_string(port), "--threads", "2", "--connections-per-thread", "1", "--redis", redis.Url(), "--public-url",
          "ws://127.0.0.1:" + std::to_string(port) + "/ws"}));
      ASSERT_TRUE(servers.back()->Started()) << servers.back()->Error();
    }
  }

  RedisProcess redis;
  std::vector<std::unique_ptr<ServerProcess>> servers;
};

TEST_F(WabahBotOverThreeServers, PlayersOnEveryServerReachTheRoomsServerAndAgreeOnTheTable) {
  BotProcess ana(servers[0]->WebSocketUrl(), "Ana");
  BotProcess budi(servers[1]->WebSocketUrl(), "Budi");
  BotProcess citra(servers[2]->WebSocketUrl(), "Citra");
  ASSERT_NO_FATAL_FAILURE(SeatAtTable({&ana, &budi, &citra}, {"Ana", "Budi", "Citra"}, "Pulau"));
  budi.Commands({"tap Jakarta", "press YellowPlusButton"});
  const std::vector<std::string> tables = TablesOnceJakartaHolds({&ana, &budi, &citra}, 1);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[2], tables[0]);
}

}  // namespace
}  // namespace wabah::socket_test
