// The objects that survive scene loads: which instance wins when the menu scene is built again.

#include "rooms/reconnect_and_rejoin.h"

#include <gtest/gtest.h>

#include "menu_room_fixture.h"
#include "rooms/multiplayer_settings.h"

namespace wabah::roomtest {
namespace {

TEST(SurvivingObjectsTest, AMenuSceneBuiltAgainBringsAFreshSeatAndControllerButKeepsTheFirstSettings) {
  platform::App app(3);
  scenes::MenuSceneConfig first = BuiltInMenuConfig();
  first.lastTownId = 4;
  scenes::MenuSceneConfig second = first;
  second.delayStart = !first.delayStart;
  second.lastTownId = 9;
  scenes::MenuSceneBuilder(first, {}).Register(app);
  scenes::GameSceneBuilder(BuiltInGameConfig()).Register(app, first.multiplayerScene);
  app.LoadScene(0);

  auto* seat = rooms::ReconnectAndRejoin::reconnectAndRejoin(app);
  auto* controller = rooms::RoomController::room(app);
  auto* settings = rooms::MultiplayerSettings::multiplayerSettings(app);
  ASSERT_TRUE(seat && controller && settings);
  EXPECT_EQ(seat->lastTownId, 4);
  seat->roomNameTemp = "R";
  seat->numberInRoomTemp = 2;
  controller->isAlreadyInGameBefore = true;

  // All three survive the game scene.
  app.LoadScene(first.multiplayerScene);
  EXPECT_EQ(rooms::ReconnectAndRejoin::reconnectAndRejoin(app), seat);
  EXPECT_EQ(rooms::RoomController::room(app), controller);
  EXPECT_EQ(rooms::MultiplayerSettings::multiplayerSettings(app), settings);
  EXPECT_NE(controller->lockWhenSomeoneDisconnect.Get(), nullptr) << "the lock panel did not come along";

  scenes::MenuSceneBuilder(second, {}).Register(app);
  app.LoadScene(0);
  app.Frame(0);
  auto* newSeat = rooms::ReconnectAndRejoin::reconnectAndRejoin(app);
  auto* newController = rooms::RoomController::room(app);
  ASSERT_TRUE(newSeat && newController);
  EXPECT_EQ(newSeat->roomNameTemp, "");
  EXPECT_EQ(newSeat->numberInRoomTemp, 0);
  EXPECT_EQ(newSeat->lastTownId, 9);
  EXPECT_FALSE(newController->isAlreadyInGameBefore);
  EXPECT_EQ(rooms::MultiplayerSettings::multiplayerSettings(app), settings);
  EXPECT_EQ(settings->delayStart, first.delayStart);
  // One of each is left in the scene.
  for (const char* name : {"ReconnectAndRejoin", "RoomController", "MultiplayerSettings"}) {
    int count = 0;
    app.GetScene().ForEachObject(platform::FindInactive::Include, [&](platform::SceneObject& object) {
      count += object.Name() == name && !object.IsDestroyed();
      return true;
    });
    EXPECT_EQ(count, 1) << name;
  }
}

}  // namespace
}  // namespace wabah::roomtest
