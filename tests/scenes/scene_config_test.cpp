// The scene configuration files: the built-in ones load, and a broken file is refused with the
// file, the entry and the rule it breaks.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "rooms/room_controller.h"
#include "scenes/game_scene_config.h"
#include "scenes/menu_scene_config.h"

namespace wabah::scenes {
namespace {

using Json = nlohmann::json;

// Loads the embedded menu and game scene configurations, then checks that breaking an entry gets
// one exact error message. The refusal tests share one path: the built-in text becomes JSON, one
// entry is altered, and the result is dumped back to text for Parse, so only that alteration can
// cause the refusal. This helper supplies the starting JSON; if the embedded text cannot be had,
// it records a failure and goes on with an empty object. The remaining tests cover text that is no
// object, a missing path and a file on disk.
Json BuiltIn(std::string_view fileName) {
  auto text = EmbeddedConfigText(fileName);
  EXPECT_TRUE(text) << text.error;
  return Json::parse(text ? *text.value : std::string("{}"));
}

TEST(SceneConfigTest, TheBuiltInFilesLoad) {
  auto menu = MenuSceneConfig::Embedded();
  ASSERT_TRUE(menu) << menu.error;
  EXPECT_GE(menu.value->multiplayerScene, 1);
  // The cases below build on these sizes: with indexes 0 to 47 already listed, a pushed 48 is both
  // one too many and out of range.
  EXPECT_EQ(menu.value->roles.size(), 7u);
  EXPECT_EQ(menu.value->sortedInfectedCity.size(), 48u);
  auto game = GameSceneConfig::Embedded();
  ASSERT_TRUE(game) << game.error;
  EXPECT_EQ(game.value->pawnTemplates.size(), 8u);
}

TEST(SceneConfigTest, ABrokenMenuFileIsRefusedNamingTheEntryAndTheRule) {
  struct Case {
    std::function<void(Json&)> breakIt;
    std::string error;
  };
  // The multiplayerScene cases fail one value in different ways: absent, below the minimum, text
  // instead of a number, and 1e12, which is too large for a 32-bit int. Only absence has a message
  // of its own.
  const std::vector<Case> cases{
      {[](Json& j) { j.erase("multiplayerScene"); }, "menu_scene.json: multiplayerScene: is missing"},
      {[](Json& j) { j["multiplayerScene"] = 0; },
       "menu_scene.json: multiplayerScene: must be a scene index >= 1"},
      {[](Json& j) { j["multiplayerScene"] = "1"; },
       "menu_scene.json: multiplayerScene: must be a scene index >= 1"},
      {[](Json& j) { j["multiplayerScene"] = 1e12; },
       "menu_scene.json: multiplayerScene: must be a scene index >= 1"},
      {[](Json& j) { j["delayStart"] = 1; }, "menu_scene.json: delayStart: must be true or false"},
      {[](Json& j) { j["maxPlayers"] = 7; },
       "menu_scene.json: maxPlayers: must be a player count from 2 to 6"},
      {[](Json& j) { j["startingTime"] = 0; },
       "menu_scene.json: startingTime: must be a number of seconds above 0"},
      {[](Json& j) { j["startingTime"] = "soon"; },
       "menu_scene.json: startingTime: must be a number of seconds above 0"},
      {[](Json& j) {
         // Seven entries, as many as there are roles, but 5 comes twice and 6 is absent, so
         // checking the length alone would accept it.
         j["roles"] = Json::array({0, 1, 2, 3, 4, 5, 5});
       },
       "menu_scene.json: roles: must list each role number 0 to 6 exactly once"},
      {[](Json& j) {
         // No number repeats and all are in range; only 6 is absent, so checking for duplicates
         // alone would accept it.
         j["roles"] = Json::array({0, 1, 2, 3, 4, 5});
       },
       "menu_scene.json: roles: must list each role number 0 to 6 exactly once"},
      {[](Json& j) { j["roles"][2] = "two"; }, "menu_scene.json: roles[2]: must be a whole number"},
      {[](Json& j) { j["roles"] = 7; }, "menu_scene.json: roles: must be a list"},
      {[](Json& j) { j["sortedInfectedCity"].push_back(48); },
       "menu_scene.json: sortedInfectedCity: must list each infection card index 0 to 47 exactly once"},
      {[](Json& j) { j["seat"]["lastTownId"] = -1; },
       "menu_scene.json: seat.lastTownId: must be a city id >= 0"},
      {[](Json& j) { j["seat"]["numberInRoomTemp"] = 1; },
       "menu_scene.json: seat.numberInRoomTemp: must be 0, the room master's turn index"},
      {[](Json& j) { j["seat"]["roomNameTemp"] = nullptr; },
       "menu_scene.json: seat.roomNameTemp: must be a text"},
      {[](Json& j) { j["seat"] = Json::array(); }, "menu_scene.json: seat: must be an object"},
      {[](Json& j) { j["seat"]["lastTown"] = 3; },
       "menu_scene.json: seat.lastTown: is not an entry of this file"},
      {[](Json& j) { j["delaystart"] = true; }, "menu_scene.json: delaystart: is not an entry of this file"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, because breakIt edits in place and an earlier fault left
    // behind could be reported instead of the expected one.
    Json config = BuiltIn(MenuSceneConfig::kFileName);
    c.breakIt(config);
    auto loaded = MenuSceneConfig::Parse(config.dump());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.error, c.error);
  }
}

TEST(SceneConfigTest, ABrokenGameFileIsRefusedNamingTheEntryAndTheRule) {
  struct Case {
    std::function<void(Json&)> breakIt;
    std::string error;
  };
  // The indexes rely on the built-in order, with Master at 0 and Sailor at 7. Role 7 is out of
  // range, while role 2 on entry 2 is a valid number that belongs to another template.
  const std::vector<Case> cases{
      {[](Json& j) { j["pawnTemplates"].erase(0); },
       "game_scene.json: pawnTemplates: must list the template \"Master\""},
      {[](Json& j) { j["pawnTemplates"].erase(7); },
       "game_scene.json: pawnTemplates: must list the template \"Sailor\""},
      {[](Json& j) { j["pawnTemplates"][2]["playerRole"] = 2; },
       "game_scene.json: pawnTemplates[2].playerRole: must be the role number whose template this is"},
      {[](Json& j) { j["pawnTemplates"][0]["playerRole"] = 7; },
       "game_scene.json: pawnTemplates[0].playerRole: must be a role number 0 to 6"},
      {[](Json& j) { j["pawnTemplates"][3]["name"] = "Doctor"; },
       "game_scene.json: pawnTemplates[3].name: must be \"Master\" or the template name of a role"},
      {[](Json& j) {
         // The two name and value pairs become one JSON object, appended as the ninth entry. The
         // error names index 8, the repeat, not the earlier Nurse.
         j["pawnTemplates"].push_back({{"name", "Nurse"}, {"playerRole", 0}});
       },
       "game_scene.json: pawnTemplates[8].name: names a template listed before"},
      {[](Json& j) { j["pawnTemplates"][1] = 5; }, "game_scene.json: pawnTemplates[1]: must be an object"},
  };
  for (const auto& c : cases) {
    Json config = BuiltIn(GameSceneConfig::kFileName);
    c.breakIt(config);
    auto loaded = GameSceneConfig::Parse(config.dump());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.error, c.error);
  }
}

TEST(SceneConfigTest, TextThatIsNoJsonObjectAndAMissingFileAreRefused) {
  EXPECT_EQ(MenuSceneConfig::Parse("[1, 2]").error, "menu_scene.json: must hold one JSON object");
  auto broken = GameSceneConfig::Parse("{\"pawnTemplates\": [");
  EXPECT_FALSE(broken);
  // Only the start is compared, since the JSON parser words the rest.
  EXPECT_EQ(broken.error.rfind("game_scene.json: not valid JSON: ", 0), 0u) << broken.error;
  auto missing = MenuSceneConfig::LoadFile("/nonexistent/menu_scene.json");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error, "/nonexistent/menu_scene.json: cannot be opened");
}

TEST(SceneConfigTest, AFileOnDiskLoadsLikeTheBuiltInText) {
  Json config = BuiltIn(MenuSceneConfig::kFileName);
  config["maxPlayers"] = 4;
  const std::string path = ::testing::TempDir() + "menu_scene_test.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadFile opens it.
  std::ofstream(path) << config.dump(2);
  auto loaded = MenuSceneConfig::LoadFile(path);
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(loaded.value->maxPlayers, 4);
}

}  // namespace
}  // namespace wabah::scenes
