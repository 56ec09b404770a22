// The objects that survive scene loads: which instance wins when the menu scene is built again.

#include "rooms/reconnect_and_rejoin.h"

#include <gtest/gtest.h>

#include <chrono>

#include "menu_room_fixture.h"
#include "rooms/multiplayer_settings.h"

namespace wabah::roomtest {
namespace {

// Takes the menu and game scenes through reloads, drops and departures to pin down what survives
// and what starts afresh. The first test builds its own app and loads the menu twice from two
// configurations; the others work on networked peers from the shared fixture. After a drop the
// tests press nothing and let simulated time run, so a return can only come from the reconnect
// watcher. Actions that involve the room are followed by settling the harness before their results
// are read.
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
  // Marks the surviving objects by hand: after the second menu load, "", 0 and false can only come
  // from new objects, while "R", 2 and true would mean the old ones stayed.
  seat->roomNameTemp = "R";
  seat->numberInRoomTemp = 2;
  controller->isAlreadyInGameBefore = true;

  // All three survive the game scene.
  app.LoadScene(first.multiplayerScene);
  EXPECT_EQ(rooms::ReconnectAndRejoin::reconnectAndRejoin(app), seat);
  EXPECT_EQ(rooms::RoomController::room(app), controller);
  EXPECT_EQ(rooms::MultiplayerSettings::multiplayerSettings(app), settings);
  EXPECT_NE(controller->lockWhenSomeoneDisconnect.Get(), nullptr) << "the lock panel did not come along";

  // Registered for the same scene index, so the next load of scene 0 builds from the second
  // configuration.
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
  // The second configuration holds the opposite delayStart, so this fails if the later build
  // overwrites the settings object that was kept.
  EXPECT_EQ(settings->delayStart, first.delayStart);
  // One of each is left in the scene.
  for (const char* name : {"ReconnectAndRejoin", "RoomController", "MultiplayerSettings"}) {
    int count = 0;
    app.GetScene().ForEachObject(platform::FindInactive::Include, [&](platform::SceneObject& object) {
      // Inactive objects count too, so a duplicate that is merely switched off still raises the
      // total to 2; one already destroyed does not.
      count += object.Name() == name && !object.IsDestroyed();
      return true;
    });
    EXPECT_EQ(count, 1) << name;
  }
}

// The reconnect watcher and leaving play, through the real menu and game scenes.
class ConnectionWatchTest : public MenuRoomTest {
 protected:
  // Moves time on in quarter-second steps, so 8 s pass as 32 steps and timers run through the
  // states in between.
  void Wait(std::chrono::milliseconds time) { harness.AdvanceTime(time, std::chrono::milliseconds(250)); }
};

TEST_F(ConnectionWatchTest, AtStartUpThePingShowsAndNeitherConnectionPanel) {
  Peer& ana = AddPlayer("Ana");
  harness.FrameAll();
  EXPECT_FALSE(IsShown(ana, "ConnectionLostPanel"));
  EXPECT_FALSE(IsShown(ana, "ConnectionBackPanel"));
  // A match at position 0 means the text starts with "Ping : "; the figure after it is left open,
  // and "<hidden>" would fail.
  EXPECT_EQ(TextOf(ana, "PingText").rfind("Ping : ", 0), 0u);
}

TEST_F(ConnectionWatchTest, ADropDuringPlayStopsTheClockAndTheWatcherBringsThePlayerBackForEveryone) {
  auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
  Press(*peers[0], "StartButton");
  harness.Settle();
  Press(*peers[0], "EndSetupButton");
  harness.Settle();
  Peer& budi = *peers[1];
  harness.Drop(budi);
  EXPECT_TRUE(IsShown(budi, "ConnectionLostPanel"));
  EXPECT_FALSE(flow::GameManager::instance(budi.App())->startClock);
  for (Peer* peer : {peers[0], peers[2]}) EXPECT_TRUE(IsShown(*peer, "LockPanel")) << peer->Name();

  Wait(std::chrono::seconds(8));
  EXPECT_TRUE(budi.Room().InRoom());
  EXPECT_FALSE(IsShown(budi, "ConnectionLostPanel"));
  EXPECT_TRUE(IsShown(budi, "ConnectionBackPanel"));
  for (Peer* peer : peers) {
    EXPECT_FALSE(IsShown(*peer, "LockPanel")) << peer->Name();
    EXPECT_TRUE(flow::GameManager::instance(peer->App())->startClock) << peer->Name();
    // Coming back must neither lose the player's pawn nor leave a second one beside it.
    EXPECT_EQ(OwnPawns(*peer).size(), 1u) << peer->Name();
  }
}

TEST_F(ConnectionWatchTest, ADropInTheLobbyOnlyReconnects) {
  auto peers = WaitingRoom({"Ana", "Budi"});
  Peer& budi = *peers[1];
  harness.Drop(budi);
  Wait(std::chrono::seconds(10));
  EXPECT_TRUE(budi.Room().IsConnected());
  EXPECT_FALSE(budi.Room().InRoom()) << "a peer that has not played yet asks for no rejoin";
}

TEST_F(ConnectionWatchTest, LeavingPlayWhileConnectedLoadsTheMenuOnceTheConnectionIsGone) {
  auto peers = WaitingRoom({"Ana", "Budi"});
  Press(*peers[0], "StartButton");
  harness.Settle();
  Peer& budi = *peers[1];
  Press(budi, "MapDrawerButton");
  Press(budi, "LeaveGameButton");
  // Read before settling: the press asks to leave, but the game scene stays until the disconnect
  // has gone through.
  EXPECT_EQ(budi.App().GetSceneManager().CurrentIndex(), config.multiplayerScene) << "still connected";
  harness.Settle();
  EXPECT_EQ(budi.App().GetSceneManager().CurrentIndex(), 0);
  EXPECT_TRUE(IsShown(budi, "ConnectingScreen") || IsShown(budi, "MainPanel"));
  EXPECT_FALSE(rooms::RoomController::room(budi.App())->isAlreadyInGameBefore) << "a fresh controller";
}

TEST_F(ConnectionWatchTest, APawnMadeAgainByTheControlTakesTheSeatOrIsNothingOutsideARoom) {
  Peer& loner = AddPlayer("Loner");
  rooms::ReconnectAndRejoin::reconnectAndRejoin(loner.App())->InstantiatePawn();
  EXPECT_TRUE(Pawns(loner).empty());

  auto peers = WaitingRoom({"Ana", "Budi"});
  Press(*peers[0], "StartButton");
  harness.Settle();
  Peer& ana = *peers[0];
  rooms::ReconnectAndRejoin::reconnectAndRejoin(ana.App())->InstantiatePawn();
  harness.Settle();
  EXPECT_EQ(OwnPawns(ana).size(), 1u) << "a pawn still in the game gets no twin";
  for (auto* record : ana.App().GetScene().FindObjectsOfType<players::PlayerAttributes>()) {
    // Takes Ana's own pawn away, so that the next call finds the seat empty and has to create one.
    if (record->pv->IsMine()) record->Object().Destroy();
  }
  harness.FrameAll();
  rooms::ReconnectAndRejoin::reconnectAndRejoin(ana.App())->InstantiatePawn();
  harness.Settle();
  ASSERT_EQ(OwnPawns(ana).size(), 1u);
  EXPECT_EQ(OwnPawns(ana)[0].name, "Master");
  EXPECT_EQ(OwnPawns(ana)[0].numberInRoom, 0);
}

}  // namespace
}  // namespace wabah::roomtest
