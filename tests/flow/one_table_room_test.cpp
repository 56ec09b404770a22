// One table on every peer: players acting at the same moment, players who drop and come back
// (with their scene kept, or on a fresh page), late joiners and the facilitator's absence, all
// through the real menu and game scenes. Every peer's table text must match the others' byte for
// byte.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "board/city_change_panel.h"
#include "flow/game_manager.h"
#include "flow/game_table.h"
#include "players/player_all.h"
#include "rooms/menu_room_fixture.h"

namespace wabah::flow {
namespace {

using roomtest::Peer;

constexpr int kJakarta = 0;
constexpr int kBandung = 1;

class OneTableTest : public roomtest::MenuRoomTest {
 public:
  // Ana (the facilitator), Budi and Citra (turn indices 0 and 1), at the table with Play pressed
  // unless `pressPlay` is false.
  std::vector<Peer*> StartedGame(bool pressPlay = true) {
    auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
    roomtest::Press(*peers[0], "StartButton");
    harness.Settle();
    if (pressPlay) {
      roomtest::Press(*peers[0], "EndSetupButton");
      harness.Settle();
    }
    return peers;
  }

  static std::string TableOf(Peer& peer) { return GameTableJson(peer.App()).value_or("<no table>"); }
  static GameManager& Manager(Peer& peer) { return *GameManager::instance(peer.App()); }
  static board::CityChangePanel& Panel(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<board::CityChangePanel>();
  }
  static players::PlayerAll& Roster(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<players::PlayerAll>();
  }

  // What the city panel's cube control `press` does with `city` on show.
  static void PressCube(Peer& peer, int city, void (board::CityChangePanel::*press)()) {
    board::CityChangePanel& panel = Panel(peer);
    panel.activeCity = panel.allCity.at(static_cast<size_t>(city));
    (panel.*press)();
  }

  void ExpectOneTable(const std::vector<Peer*>& peers) {
    const std::string reference = TableOf(*peers[0]);
    for (Peer* peer : peers) EXPECT_EQ(TableOf(*peer), reference) << peer->Name() << " holds another table";
  }


  harness::RoomHarness& Harness() { return harness; }
  using MenuRoomTest::AtOnce;

  // A dropped peer left to its reconnect watcher, which reconnects and rejoins by itself.
  void ComeBack(Peer& peer) {
    harness.AdvanceTime(std::chrono::seconds(8), std::chrono::milliseconds(500));
    ASSERT_TRUE(peer.Room().InRoom()) << peer.Name() << " did not come back";
  }

  // Dewi joins the game that is under way and must end with the same table.
  Peer& LateJoiner() {
    Peer& dewi = AddPlayer("Dewi");
    JoinRoom(dewi, "Dewi", "R");
    harness.Settle();
    EXPECT_TRUE(InGameScene(dewi));
    return dewi;
  }
};

struct Race {
  const char* what;
  std::function<void(OneTableTest&, Peer& budi, Peer& citra)> run;
};

class RaceTest : public OneTableTest, public ::testing::WithParamInterface<int> {
 public:
  static const std::vector<Race>& Races() {
    static const std::vector<Race> races = {
        {"the same colour in two cities with one cube left",
         [](OneTableTest& t, Peer& budi, Peer& citra) {
           // The first infections have taken some of the supply already.
           const int presses = Roster(budi).amountYellowCube - 1;
           for (int i = 0; i < presses; ++i) PressCube(budi, kBandung + 1, &board::CityChangePanel::_OnYellowPlus);
           t.Harness().Settle();
           EXPECT_EQ(Roster(citra).amountYellowCube, 1);
           t.AtOnce(
               citra, [&] { PressCube(citra, kBandung, &board::CityChangePanel::_OnYellowPlus); }, budi,
               [&] { PressCube(budi, kJakarta, &board::CityChangePanel::_OnYellowPlus); });
         }},
        {"a cube added and taken from an empty city",
         [](OneTableTest& t, Peer& budi, Peer& citra) {
           t.AtOnce(
               citra, [&] { PressCube(citra, kJakarta, &board::CityChangePanel::_OnRedMinus); }, budi,
               [&] { PressCube(budi, kJakarta, &board::CityChangePanel::_OnRedPlus); });
         }},
        {"a chosen turn against an end of turn",
         [](OneTableTest& t, Peer& budi, Peer& citra) {
           t.AtOnce(
               citra, [&] { Manager(citra).On_ChooseTurn(0); }, budi, [&] { Manager(budi).On_EndTurn(); });
         }},
        {"two chosen turns",
         [](OneTableTest& t, Peer& budi, Peer& citra) {
           t.AtOnce(
               budi, [&] { Manager(budi).On_ChooseTurn(1); }, citra,
               [&] { Manager(citra).On_ChooseTurn(0); });
         }},
    };
    return races;
  }
};

TEST_P(RaceTest, PlayersActingAtTheSameMomentEndWithOneTableOnEveryPeerAndOnALateJoiner) {
  const Race& race = Races().at(static_cast<size_t>(GetParam()));
  SCOPED_TRACE(race.what);
  auto peers = StartedGame();
  race.run(*this, *peers[1], *peers[2]);
  ExpectOneTable(peers);
  Peer& dewi = LateJoiner();
  EXPECT_EQ(TableOf(dewi), TableOf(*peers[0])) << "the late joiner";
  // The turn goes round the two role players only, on the late joiner too.
  for (int end = 0; end < 3; ++end) {
    Manager(*peers[1]).On_EndTurn();
    harness.Settle();
    for (Peer* peer : harness.Peers()) {
      const int turn = Manager(*peer).currentPlayerTurn;
      EXPECT_TRUE(turn == 0 || turn == 1) << peer->Name() << " is at turn " << turn;
    }
  }
  EXPECT_EQ(TableOf(dewi), TableOf(*peers[0]));
}

INSTANTIATE_TEST_SUITE_P(EachRace, RaceTest, ::testing::Range(0, 4));

TEST_F(OneTableTest, PlayAgainstPauseLeavesOneClockStateAndALateJoinerPausedToo) {
  auto peers = StartedGame(false);
  AtOnce(
      *peers[0], [&] { Manager(*peers[0]).EndSetup(); }, *peers[1],
      [&] { Manager(*peers[1]).StopStartClock(); });
  ExpectOneTable(peers);
  for (Peer* peer : peers) {
    EXPECT_TRUE(Manager(*peer).paused) << peer->Name();
    EXPECT_FALSE(Manager(*peer).startClock) << peer->Name() << "'s clock runs through the pause";
    EXPECT_TRUE(roomtest::IsShown(*peer, "PlayButton"))
        << peer->Name() << " is offered Pause in a paused game";
  }
  Peer& dewi = LateJoiner();
  EXPECT_EQ(TableOf(dewi), TableOf(*peers[0]));
  EXPECT_FALSE(Manager(dewi).startClock)
      << "the late joiner's clock starts from the setup's end, not the pause";
}

TEST_F(OneTableTest, TheFacilitatorWhoDropsGivesTheRoomAwayAndTakesItBackWithNothingElseChanged) {
  auto peers = StartedGame();
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  std::vector<std::vector<roomtest::PawnSeen>> pawnsBefore;
  for (Peer* peer : peers) pawnsBefore.push_back(roomtest::Pawns(*peer));
  const std::vector<int> roles = roomtest::Controller(budi).roles;
  const std::vector<int> infection = roomtest::Controller(budi).sortedInfectedCity;
  harness.Drop(ana);
  EXPECT_TRUE(budi.Room().IsMasterClient());
  EXPECT_FALSE(roomtest::Controller(budi).isRoomMaster) << "Budi stays a role player";
  EXPECT_TRUE(roomtest::IsShown(budi, "LockPanel"));
  PressCube(budi, kJakarta, &board::CityChangePanel::_OnBluePlus);
  harness.Settle();

  ComeBack(ana);
  EXPECT_TRUE(ana.Room().IsMasterClient());
  EXPECT_TRUE(roomtest::Controller(ana).isRoomMaster);
  EXPECT_EQ(roomtest::TextOf(ana, "MasterStatusText"), "Kamu kembali memegang ruang sebagai Pangarsa.");
  for (size_t i = 0; i < peers.size(); ++i) {
    Peer* peer = peers[i];
    EXPECT_FALSE(roomtest::IsShown(*peer, "LockPanel")) << peer->Name();
    EXPECT_EQ(roomtest::Pawns(*peer), pawnsBefore[i]) << peer->Name() << ": a role or a pawn changed";
    EXPECT_EQ(roomtest::OwnPawns(*peer).size(), 1u) << peer->Name();
  }
  ExpectOneTable(peers);
  EXPECT_EQ(Panel(ana).allCity[kJakarta]->blueCube, 1) << "the change made while Ana was away";
  // The room's orders were made once, at the start: nobody shuffled again.
  for (Peer* peer : peers) {
    EXPECT_EQ(roomtest::Controller(*peer).roles, roles) << peer->Name();
    EXPECT_EQ(roomtest::Controller(*peer).sortedInfectedCity, infection) << peer->Name();
  }
  // Budi's new role as master changed nothing of the game: Ana's peer alone is the facilitator.
  EXPECT_FALSE(roomtest::Controller(budi).isRoomMaster);
  EXPECT_EQ(roomtest::TextOf(budi, "MasterStatusText"), "");
}

TEST_F(OneTableTest, ATableThatDriftsIsNamedOnTheFacilitatorsPageAtTheNextEndOfTurn) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  Manager(budi).On_EndTurn();
  harness.Settle();
  EXPECT_FALSE(roomtest::IsShown(*peers[0], "TablesDifferPanel")) << "one table so far";

  // A change on Budi's copy alone, as no room-wide action makes it.
  Panel(budi).activeCity = Panel(budi).allCity.at(kJakarta);
  Panel(budi)._OnPlusBlackCube();
  Manager(*peers[2]).On_EndTurn();
  harness.Settle();
  EXPECT_EQ(
      roomtest::TextOf(*peers[0], "TablesDifferText"),
      "Meja permainan di perangkat Budi tidak sama dengan mejamu. Minta pemain itu memuat ulang halaman agar "
      "mejanya disusun lagi.");
  EXPECT_FALSE(roomtest::IsShown(budi, "TablesDifferPanel")) << "only the facilitator is warned";
  EXPECT_EQ(roomtest::LogLinesWith(*peers[2], "differ from the others'").size(), 1u);
}

TEST_F(OneTableTest, TheFacilitatorsReloadedPageTakesBackTheRoomsOrdersAndItsTable) {
  const std::string key = "ana-kept-seat-key-0001";
  auto anasTab = std::make_shared<std::optional<std::string>>();
  Peer& ana = AddPlayerWithTab("Ana", key, anasTab);
  CreateRoom(ana, "Ana", "R");
  std::vector<Peer*> peers{&ana};
  for (const char* name : {"Budi", "Citra"}) {
    Peer& peer = AddPlayer(name);
    JoinRoom(peer, name, "R");
    peers.push_back(&peer);
  }
  roomtest::Press(ana, "StartButton");
  harness.Settle();
  roomtest::Press(ana, "EndSetupButton");
  harness.Settle();
  PressCube(*peers[1], kJakarta, &board::CityChangePanel::_OnBluePlus);
  harness.Settle();

  harness.Drop(ana);
  Peer& reloaded = ReloadPage("Ana on a new page", key, anasTab);
  peers[0] = &reloaded;
  EXPECT_TRUE(roomtest::Controller(reloaded).isRoomMaster);
  EXPECT_EQ(roomtest::Controller(reloaded).roles, roomtest::Controller(*peers[1]).roles);
  EXPECT_EQ(roomtest::Controller(reloaded).sortedInfectedCity, roomtest::Controller(*peers[1]).sortedInfectedCity);
  ExpectOneTable(peers);
  // The facilitator's page acts on the same table: a turn ends on every peer alike.
  Manager(reloaded).On_EndTurn();
  harness.Settle();
  ExpectOneTable(peers);
}

// A scripted game in which Citra drops after the N-th table change and comes back: with its
// scene kept (a resume) or on a fresh page with its seat (everything rebuilt).
enum class Return { SceneKept, FreshPage };
constexpr int kScriptSteps = 6;

class DropAfterEachItemTest : public OneTableTest,
                              public ::testing::WithParamInterface<std::tuple<int, Return>> {
 protected:
  void Step(int index, std::vector<Peer*>& peers) {
    Peer& budi = *peers[1];
    Peer& citra = *peers[2];
    Peer& actor = index % 2 == 0 ? budi : citra;
    Peer& player = citra.Room().InRoom() ? actor : budi;
    switch (index) {
      case 0:
        PressCube(player, kJakarta, &board::CityChangePanel::_OnYellowPlus);
        break;
      case 1:
        PressCube(player, kBandung, &board::CityChangePanel::_OnBlackPlus);
        break;
      case 2:
        Manager(player).On_EndTurn();
        break;
      case 3:
        PressCube(player, kJakarta, &board::CityChangePanel::_OnYellowMinus);
        break;
      case 4:
        Manager(*peers[0]).StopStartClock();
        break;
      case 5:
        Manager(player).On_ChooseTurn(1);
        break;
    }
    harness.Settle();
  }
};

TEST_P(DropAfterEachItemTest, TheReturningPeerHoldsTheSameTableWithOnePawnEachAndNoLockLeft) {
  const auto [dropAfter, how] = GetParam();
  // Citra's page keeps its key and its seat, as a browser tab does.
  const std::string key = "citra-kept-seat-key-0001";
  auto citrasTab = std::make_shared<std::optional<std::string>>();
  auto peers = StartedGameWithCitrasTab(key, citrasTab);
  Peer& firstCitra = *peers[2];

  for (int i = 0; i < kScriptSteps; ++i) {
    if (i == dropAfter) harness.Drop(firstCitra);
    Step(i, peers);
  }
  if (dropAfter == kScriptSteps) harness.Drop(firstCitra);

  Peer* citra = &firstCitra;
  if (how == Return::SceneKept) {
    ComeBack(firstCitra);
  } else {
    ASSERT_TRUE(citrasTab->has_value()) << "the tab kept no seat";
    // The page is loaded again: it takes the seat back by itself.
    citra = &ReloadPage("Citra on a new page", key, citrasTab);
    peers[2] = citra;
  }
  EXPECT_TRUE(InGameScene(*citra));
  ExpectOneTable(peers);
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    EXPECT_EQ(roomtest::Pawns(*peer).size(), 3u);
    EXPECT_EQ(roomtest::OwnPawns(*peer).size(), 1u);
    EXPECT_FALSE(roomtest::IsShown(*peer, "LockPanel"));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryItemAndBothWaysBack, DropAfterEachItemTest,
                         ::testing::Combine(::testing::Range(0, kScriptSteps + 1),
                                            ::testing::Values(Return::SceneKept, Return::FreshPage)));

}  // namespace
}  // namespace wabah::flow
