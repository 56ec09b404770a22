// The game scene as the builder makes it from the built-in board: the cities in board order with
// their pieces, the controllers and their wiring, and a game played through the real menu scene
// by tapping a city and pressing the panel's controls by name.

#include "scenes/game_scene_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound_manager.h"
#include "board/city_attribute.h"
#include "board/city_change_panel.h"
#include "flow/game_manager.h"
#include "input/gesture_detector.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/image.h"
#include "platform/sprite.h"
#include "platform/tap_shape.h"
#include "platform/world_text.h"
#include "players/player_all.h"
#include "rooms/menu_room_fixture.h"
#include "scenes/scene_view_ids.h"

namespace wabah::scenes {
namespace {

using platform::SceneObject;
using roomtest::Peer;

BoardConfig BuiltInBoard() {
  auto loaded = BoardConfig::Embedded();
  EXPECT_TRUE(loaded) << loaded.error;
  return loaded ? *loaded.value : BoardConfig{};
}

// A game scene built on an App of its own, outside any room.
class GameSceneTest : public ::testing::Test {
 protected:
  GameSceneTest() {
    GameSceneBuilder(roomtest::BuiltInGameConfig(), {board, {}}).Register(app, kScene);
    app.LoadScene(kScene);
  }

  template <class T>
  std::vector<T*> All() {
    return app.GetScene().FindObjectsOfType<T>(platform::FindInactive::Include);
  }
  board::CityChangePanel& Panel() { return *All<board::CityChangePanel>().at(0); }

  static constexpr int kScene = 1;
  BoardConfig board = BuiltInBoard();
  platform::App app{7};
};

TEST_F(GameSceneTest, EveryCityOfTheBoardIsAnObjectNamedAfterItInBoardOrder) {
  const auto& allCity = Panel().allCity;
  ASSERT_EQ(allCity.size(), board.cities.size());
  for (size_t i = 0; i < allCity.size(); ++i) {
    const City& plan = board.cities[i];
    const board::CityAttribute& city = *allCity[i];
    SCOPED_TRACE(plan.cityName);
    EXPECT_EQ(city.id, static_cast<int>(i));
    EXPECT_EQ(city.cityName, plan.cityName);
    EXPECT_EQ(city.Object().Name(), plan.cityName);
    EXPECT_EQ(city.cityNameWow->GetText(), plan.cityName);
    EXPECT_EQ(city.cityColor, plan.cityColor);
    EXPECT_EQ(city.cityType, plan.cityType);
    EXPECT_EQ(city.Object().Position().Xy(), plan.position);
    ASSERT_EQ(city.playerSpots.size(), plan.playerSpots.size());
    for (size_t k = 0; k < plan.playerSpots.size(); ++k) EXPECT_EQ(city.playerSpots[k]->Position().Xy(), plan.playerSpots[k]);
    EXPECT_EQ(city.playerAvailableBool.size(), 7u);
    EXPECT_NE(city.GetComponent<platform::TapShape>(), nullptr);
    const auto& pictures = board.colorPictures[static_cast<size_t>(ColorIndex(plan.color))];
    EXPECT_EQ(city.GetComponent<platform::Sprite>()->Picture(),
              plan.IsHarbour() ? pictures.harbourMarker : pictures.cityMarker);
    EXPECT_EQ(city.yellowCubeGO->GetComponent<platform::Sprite>()->Picture(),
              board.colorPictures[static_cast<size_t>(ColorIndex(CubeColor::Yellow))].cube);
    EXPECT_EQ(city.blackCubeGO->GetComponent<platform::Sprite>()->Picture(),
              board.colorPictures[static_cast<size_t>(ColorIndex(CubeColor::Black))].cube);
    for (SceneObject* marker : {city.yellowCubeGO, city.blackCubeGO, city.blueCubeGO, city.redCubeGO, city.hoverName}) {
      EXPECT_FALSE(marker->IsActive()) << marker->Name();
    }
    EXPECT_EQ(city.ccp, &Panel());
  }
}

// At the widest zoom the whole archipelago is on screen whatever the screen: phones, tablets,
// laptops and a large screen, upright and on their side. A city tap brings the camera to the city
// and closing the panel takes it back to the view it had.
TEST_F(GameSceneTest, TheWidestZoomShowsEveryCityOnEveryScreenAndClosingACityReturnsTheView) {
  platform::Camera& camera = *All<platform::Camera>().at(0);
  auto& gestures = *All<input::GestureDetector>().at(0);
  const struct {
    int width, height;
  } screens[] = {{360, 640}, {390, 844}, {768, 1024}, {1024, 768}, {1280, 720}, {1920, 1080}};
  camera.SetOrthographicSize(gestures.maxZoom);
  for (const auto& screen : screens) {
    for (const auto [width, height] : {std::pair{screen.width, screen.height}, std::pair{screen.height, screen.width}}) {
      app.GetWindow().SetActualSize(width, height);
      for (board::CityAttribute* city : Panel().allCity) {
        const platform::Vector2 at = camera.WorldToScreen(city->Object().Position());
        EXPECT_TRUE(at.x >= 0 && at.x <= width && at.y >= 0 && at.y <= height)
            << city->cityName << " at (" << at.x << ", " << at.y << ") on " << width << "x" << height;
      }
    }
  }

  app.GetWindow().SetActualSize(390, 844);
  app.Frame(0.016f);
  const platform::Vector3 before = camera.Position();
  const float sizeBefore = camera.OrthographicSize();
  board::CityAttribute& city = *Panel().allCity.at(20);
  const platform::Vector2 at = camera.WorldToScreen(city.Object().Position());
  platform::Input& input = app.GetInput();
  input.PointerMove(at);
  input.PointerDown(at);
  app.Frame(0);
  input.PointerUp(at);
  app.Frame(0);
  ASSERT_TRUE(Panel().panel->IsActive()) << "the tap did not open " << city.cityName;
  // On a tall window the city goes above the middle, clear of the panel along the bottom.
  const platform::Vector2 shown = camera.WorldToScreen(city.Object().Position());
  EXPECT_FLOAT_EQ(shown.x, 390 / 2.0f);
  EXPECT_NEAR(shown.y, 844 * 0.42f, 0.5f);
  EXPECT_LT(camera.OrthographicSize(), sizeBefore);
  SceneObject* close = app.GetScene().Find("CityPanelCloseButton");
  ASSERT_NE(close, nullptr);
  close->GetComponent<platform::Button>()->Click();
  EXPECT_EQ(camera.OrthographicSize(), sizeBefore);
  EXPECT_EQ(camera.Position().x, before.x);
  EXPECT_EQ(camera.Position().y, before.y);
}

TEST_F(GameSceneTest, TheStartingHospitalsStandInTheirCitiesAndThePanelKeepsPicturesByColourIndex) {
  board::CityChangePanel& panel = Panel();
  for (size_t i = 0; i < kCubeColorCount; ++i) {
    EXPECT_EQ(panel.allFrame[i], board.colorPictures[i].panelFrame);
    EXPECT_EQ(panel.allHospital[i], board.colorPictures[i].hospital);
    const int holder = board.hospitalLocation[i];
    if (holder < 0) {
      EXPECT_EQ(panel.hospitalLocation[i], nullptr);
      continue;
    }
    ASSERT_EQ(panel.hospitalLocation[i], panel.allCity[static_cast<size_t>(holder)]);
    EXPECT_TRUE(panel.hospitalLocation[i]->hospital);
    EXPECT_TRUE(panel.hospitalLocation[i]->hospitalGO->IsActive());
  }
  int withHospital = 0;
  for (const auto* city : panel.allCity) withHospital += city->hospital ? 1 : 0;
  int held = 0;
  for (int id : board.hospitalLocation) held += id >= 0 ? 1 : 0;
  EXPECT_EQ(withHospital, held);
}

TEST_F(GameSceneTest, TheSceneHoldsOneOfEachControllerWiredToTheOthers) {
  ASSERT_EQ(All<board::CityChangePanel>().size(), 1u);
  ASSERT_EQ(All<players::PlayerAll>().size(), 1u);
  ASSERT_EQ(All<flow::GameManager>().size(), 1u);
  ASSERT_EQ(All<input::GestureDetector>().size(), 1u);
  ASSERT_EQ(All<audio::SoundManager>().size(), 1u);
  ASSERT_EQ(All<platform::Camera>().size(), 1u);
  board::CityChangePanel& panel = Panel();
  players::PlayerAll& roster = *All<players::PlayerAll>()[0];
  EXPECT_EQ(panel.pa, &roster);
  EXPECT_EQ(panel.gd, All<input::GestureDetector>()[0]);
  EXPECT_EQ(panel.sm, All<audio::SoundManager>()[0]);
  ASSERT_NE(panel.pv, nullptr);
  EXPECT_EQ(panel.pv->View(), kCityChangePanelView);
  EXPECT_EQ(roster.ccp, &panel);
  EXPECT_EQ(roster.amountYellowCube, board.supplies.amountYellowCube);
  EXPECT_EQ(roster.amountRail, board.supplies.amountRail);
  EXPECT_EQ(roster.yellowCube->GetText(), std::to_string(board.supplies.amountYellowCube));
  EXPECT_EQ(roster.waterToken->GetText(), std::to_string(board.supplies.amountWaterToken));
  EXPECT_EQ(roster.playerNumber.size(), board.roles.size());
  EXPECT_EQ(All<flow::GameManager>()[0]->GetComponent<net::NetIdentity>()->View(), kGameManagerView);
  EXPECT_EQ(All<input::GestureDetector>()[0]->timeToDrag, board.gestures.timeToDrag);
  EXPECT_EQ(All<platform::Camera>()[0]->OrthographicSize(), board.cameraStartSize);
}

// A headless peer presses controls by name: a name shared by two controls would press one of them
// at random as far as the caller knows.
TEST_F(GameSceneTest, EveryControlHasANameOfItsOwn) {
  std::map<std::string, int> seen;
  for (auto* button : All<platform::Button>()) ++seen[button->Object().Name()];
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
  for (const char* name : {"YellowPlusButton", "BlackMinusButton", "CityPanelCloseButton", "EndSetupButton",
                           "NextTurnButton", "PauseButton", "PlayButton", "SoundButton", "ChooseTurnButton5"}) {
    EXPECT_EQ(seen.count(name), 1u) << name;
  }
}

TEST(GameSceneBoardTest, ARefusedBoardIsLoggedAndTheControllersAreStillThere) {
  platform::App app{3};
  auto refused = BoardConfig::Parse("{}");
  ASSERT_FALSE(refused);
  GameSceneBuilder(roomtest::BuiltInGameConfig(), refused).Register(app, 1);
  app.LoadScene(1);
  const auto& lines = app.GetLog().Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "game scene: board configuration refused: " + refused.error), 1);
  platform::Scene& scene = app.GetScene();
  ASSERT_NE(scene.FindObjectOfType<board::CityChangePanel>(), nullptr);
  EXPECT_TRUE(scene.FindObjectOfType<board::CityChangePanel>()->allCity.empty());
  EXPECT_NE(scene.FindObjectOfType<players::PlayerAll>(), nullptr);
  EXPECT_NE(flow::GameManager::instance(app), nullptr);
  EXPECT_EQ(scene.Find("Map"), nullptr);
}

// Three players through the real menu into the game scene: the room master and two role players.
class GameScenePlayTest : public roomtest::MenuRoomTest {
 protected:
  std::vector<Peer*> StartedGame() {
    auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
    roomtest::Press(*peers[0], "StartButton");
    harness.Settle();
    for (Peer* peer : peers) EXPECT_TRUE(InGameScene(*peer)) << peer->Name();
    return peers;
  }

  static board::CityChangePanel& Panel(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<board::CityChangePanel>();
  }

  // A quick tap on the board object `name`, through the camera as a finger would.
  void Tap(Peer& peer, const std::string& name) {
    SceneObject* object = peer.App().GetScene().Find(name);
    ASSERT_NE(object, nullptr) << name;
    auto* camera = peer.App().GetPointer().MainCamera();
    ASSERT_NE(camera, nullptr);
    const platform::Vector2 at = camera->WorldToScreen(object->Position());
    platform::Input& input = peer.App().GetInput();
    input.PointerMove(at);
    input.PointerDown(at);
    peer.App().Frame(0);
    input.PointerUp(at);
    peer.App().Frame(0);
  }
};

TEST_F(GameScenePlayTest, ACubeAddedByTapAndPressReachesEveryPeersCityAndSupply) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  Tap(budi, "Jakarta");
  ASSERT_TRUE(roomtest::IsShown(budi, "CityPanel"));
  EXPECT_EQ(roomtest::TextOf(budi, "CityPanelName"), "Jakarta");
  roomtest::Press(budi, "YellowPlusButton");
  harness.Settle();

  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    board::CityAttribute& jakarta = *Panel(*peer).allCity.at(0);
    ASSERT_EQ(jakarta.cityName, "Jakarta");
    EXPECT_EQ(jakarta.yellowCube, 1);
    EXPECT_TRUE(jakarta.yellowCubeGO->IsActive());
    EXPECT_EQ(jakarta.yellowQty->GetText(), "1");
    // The yellow cubes on the board (the first infections' and this one) came from the supply.
    int onBoard = 0;
    for (const board::CityAttribute* city : Panel(*peer).allCity) onBoard += city->yellowCube;
    const int supply = peer->App().GetScene().FindObjectOfType<players::PlayerAll>()->amountYellowCube;
    EXPECT_EQ(supply, 24 - onBoard);
    EXPECT_EQ(roomtest::TextOf(*peer, "YellowSupplyText"), std::to_string(24 - onBoard));
  }
  // Closing the panel lets the board take taps again and hides the city's highlight.
  roomtest::Press(budi, "CityPanelCloseButton");
  EXPECT_FALSE(roomtest::IsShown(budi, "CityPanel"));
  EXPECT_FALSE(Panel(budi).allCity[0]->layarMuncul->IsActive());
  Tap(budi, "Bandung");
  EXPECT_EQ(roomtest::TextOf(budi, "CityPanelName"), "Bandung");
}

TEST_F(GameScenePlayTest, TheRosterAndTheTurnControlsFollowTheRoomAndThePlayButtonStartsEveryClock) {
  auto peers = StartedGame();
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    EXPECT_TRUE(roomtest::IsShown(*peer, "TurnIndicator0"));
    EXPECT_TRUE(roomtest::IsShown(*peer, "TurnIndicator1"));
    EXPECT_FALSE(roomtest::IsShown(*peer, "TurnIndicator2"));
    // The figures of the two roles in play stand on the starting city.
    int figures = 0;
    for (SceneObject* figure : peer->App().GetScene().FindObjectOfType<players::PlayerAll>()->playerNumber) {
      figures += figure->IsActive() ? 1 : 0;
    }
    EXPECT_EQ(figures, 2);
  }
  // The first role player holds the turn; the second waits behind the overlay.
  EXPECT_TRUE(roomtest::IsShown(*peers[1], "NextTurnButton"));
  EXPECT_FALSE(roomtest::IsShown(*peers[1], "DisablerMove"));
  EXPECT_FALSE(roomtest::IsShown(*peers[2], "NextTurnButton"));
  EXPECT_TRUE(roomtest::IsShown(*peers[2], "DisablerMove"));

  // Only the room master is offered Play; after it nobody is, and the greeting is gone.
  EXPECT_FALSE(roomtest::IsShown(*peers[1], "EndSetupButton"));
  EXPECT_FALSE(roomtest::IsShown(*peers[2], "EndSetupButton"));
  EXPECT_TRUE(roomtest::IsShown(*peers[2], "WelcomeText"));
  roomtest::Press(*peers[0], "EndSetupButton");
  harness.Settle();
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    EXPECT_TRUE(flow::GameManager::instance(peer->App())->startClock);
    EXPECT_FALSE(roomtest::IsShown(*peer, "EndSetupButton"));
    EXPECT_FALSE(roomtest::IsShown(*peer, "WelcomeText"));
  }
  roomtest::Press(*peers[1], "NextTurnButton");
  harness.Settle();
  for (Peer* peer : peers) EXPECT_EQ(flow::GameManager::instance(peer->App())->currentPlayerTurn, 1) << peer->Name();
  EXPECT_TRUE(roomtest::IsShown(*peers[2], "NextTurnButton"));
}

}  // namespace
}  // namespace wabah::scenes
