// Cost of one frame of the game scene on a native peer: the scene built from the real board (every
// city with its pieces, the roster, the city panel, the game manager) in an App outside any room,
// then App::Frame(1/60) with the board idle and with the pointer resting on a city, which shows
// and refreshes the city's hover summary every frame. No front end is attached, so the figure is
// the game's own work per frame: pointer dispatch and every component's Update, without drawing.

#include <benchmark/benchmark.h>

#include <string>

#include "board/city_attribute.h"
#include "board/all_lane.h"
#include "board/city_change_panel.h"
#include "board/region_change_panel.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/sprite.h"
#include "players/player_all.h"
#include "scenes/board_config.h"
#include "scenes/game_scene_builder.h"
#include "scenes/game_scene_config.h"

namespace wabah::scenes {
namespace {

constexpr int kGameScene = 1;
constexpr float kFrame = 1.0f / 60;

// The game scene loaded and past its first frames (every Start has run); false when the built-in
// configuration did not load.
bool LoadGameScene(platform::App& app, std::string& error) {
  auto game = GameSceneConfig::Embedded();
  auto board = BoardConfig::Embedded();
  if (!game || !board) {
    error = !game ? game.error : board.error;
    return false;
  }
  GameSceneBuilder(*game.value, board).Register(app, kGameScene);
  app.LoadScene(kGameScene);
  for (int i = 0; i < 3; ++i) app.Frame(kFrame);
  return true;
}

int ObjectCount(platform::App& app) {
  int count = 0;
  app.GetScene().ForEachObject(platform::FindInactive::Include, [&count](platform::SceneObject&) {
    ++count;
    return true;
  });
  return count;
}

void GameSceneFrameIdle(benchmark::State& state) {
  platform::App app(1);
  std::string error;
  if (!LoadGameScene(app, error)) {
    state.SkipWithError(("built-in configuration refused: " + error).c_str());
    return;
  }
  for (auto _ : state) app.Frame(kFrame);
  state.counters["objects"] = ObjectCount(app);
}
BENCHMARK(GameSceneFrameIdle);

void GameSceneFrameHoveringCity(benchmark::State& state) {
  platform::App app(1);
  std::string error;
  if (!LoadGameScene(app, error)) {
    state.SkipWithError(("built-in configuration refused: " + error).c_str());
    return;
  }
  auto* panel = app.GetScene().FindObjectOfType<board::CityChangePanel>();
  const platform::Camera* camera = app.GetPointer().MainCamera();
  if (!panel || panel->allCity.empty() || !camera) {
    state.SkipWithError("the game scene has no cities or no camera");
    return;
  }
  // A city with cubes of two colours, so the summary has entries to show and texts to set.
  board::CityAttribute& city = *panel->allCity.front();
  city.yellowCube = 3;
  city.redCube = 1;
  app.GetInput().PointerMove(camera->WorldToScreen(city.Object().Position()));
  app.Frame(kFrame);
  if (!city.hoverName || !city.hoverName->IsActive()) {
    state.SkipWithError("the pointer over the city did not show its hover summary");
    return;
  }
  for (auto _ : state) app.Frame(kFrame);
  state.counters["objects"] = ObjectCount(app);
}
BENCHMARK(GameSceneFrameHoveringCity);

// The board as full as a game makes it: every lane built, water in every region, the prevention
// token placed, every pawn figure on the board, a hospital of each colour.
void GameSceneFrameEveryPiece(benchmark::State& state) {
  platform::App app(1);
  std::string error;
  if (!LoadGameScene(app, error)) {
    state.SkipWithError(("built-in configuration refused: " + error).c_str());
    return;
  }
  platform::Scene& scene = app.GetScene();
  auto* cities = scene.FindObjectOfType<board::CityChangePanel>();
  auto* regions = scene.FindObjectOfType<board::RegionChangePanel>();
  auto* lanes = scene.FindObjectOfType<board::AllLane>();
  auto* roster = scene.FindObjectOfType<players::PlayerAll>();
  if (!cities || !regions || !lanes || !roster) {
    state.SkipWithError("the game scene lacks a panel or the roster");
    return;
  }
  roster->amountRail = static_cast<int>(lanes->ListEveryLane.size());
  for (int i = 0; i < static_cast<int>(lanes->ListEveryLane.size()); ++i) lanes->RPC_BuildLane(i);
  for (int i = 0; i < static_cast<int>(regions->allregion.size()); ++i) regions->RPC_AddPurifyWater(i);
  regions->RPC_AddPreventionToken(-1, 0);
  for (int i = 0; i < static_cast<int>(cities->allCity.size()); i += 12) cities->RPC_Hospital(i);
  for (platform::SceneObject* figure : roster->playerNumber) figure->SetActive(true);
  int sprites = 0;
  scene.ForEachObject(platform::FindInactive::Exclude, [&sprites](platform::SceneObject& object) {
    sprites += object.GetComponent<platform::Sprite>() ? 1 : 0;
    return true;
  });
  for (auto _ : state) app.Frame(kFrame);
  state.counters["objects"] = ObjectCount(app);
  state.counters["pictures_shown"] = sprites;
}
BENCHMARK(GameSceneFrameEveryPiece);

}  // namespace
}  // namespace wabah::scenes
