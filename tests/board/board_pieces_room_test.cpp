// The pieces of the board between real peers: visits with their travel sound and spots, hospitals
// one per colour, water tokens and the prevention token in the regions, rail lanes; players
// changing them at the same moment, and a page that comes back on a fresh scene, all end with one
// table on every peer.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_catalog.h"
#include "board/all_lane.h"
#include "board/city_change_panel.h"
#include "board/lane_attribute.h"
#include "board/region_attribute.h"
#include "board/region_change_panel.h"
#include "flow/game_manager.h"
#include "flow/game_table.h"
#include "platform/audio_player.h"
#include "platform/sprite.h"
#include "platform/world_text.h"
#include "players/player_all.h"
#include "rooms/menu_room_fixture.h"

namespace wabah::board {
namespace {

using roomtest::Peer;
using Lines = std::vector<std::string>;

// These are indices into CityChangePanel::allCity. The tests lean on the traits noted here:
// harbours matter for the travel sound, and colours for which hospital moves.
constexpr int kJakarta = 0;     // red, harbour, holds the red hospital at the start
constexpr int kBandung = 1;     // red, inland
constexpr int kCirebon = 2;     // red, harbour
constexpr int kBandaAceh = 12;  // yellow, harbour
constexpr int kRegionA = 0, kRegionB = 1;
// This lane and the next one lie outside 10 to 28, the lanes that the race for the last rail piece
// builds beforehand.
constexpr int kLane = 5;

// Plays one game between several peers and drives each peer's own panels. Changes travel as
// messages, so checks on the other peers come after a Settle. The static helpers look things up in
// the scene of the peer they are given, so each call must say whose copy of the board is meant.
class BoardRoomTest : public roomtest::MenuRoomTest {
 protected:
  // Ana the facilitator, Budi and Citra on turn indices 0 and 1, Play pressed.
  std::vector<Peer*> StartedGame() {
    auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
    roomtest::Press(*peers[0], "StartButton");
    harness.Settle();
    roomtest::Press(*peers[0], "EndSetupButton");
    harness.Settle();
    // Drops the sounds made while the game started, so tests count only their own.
    for (Peer* peer : peers) peer->App().GetEffectsPlayer().ClearHistory();
    return peers;
  }

  // The search result is dereferenced unchecked here and in the helpers below, so they may be
  // called only for a peer whose game scene is loaded.
  static CityChangePanel& Cities(Peer& peer) { return *peer.App().GetScene().FindObjectOfType<CityChangePanel>(); }
  static RegionChangePanel& Regions(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<RegionChangePanel>();
  }
  static AllLane& Lanes(Peer& peer) { return *peer.App().GetScene().FindObjectOfType<AllLane>(); }
  static players::PlayerAll& Roster(Peer& peer) { return *peer.App().GetScene().FindObjectOfType<players::PlayerAll>(); }
  static flow::GameManager& Manager(Peer& peer) { return *flow::GameManager::instance(peer.App()); }
  // Gives the whole table as one text, so that tables can be compared, and printed when they
  // differ.
  static std::string TableOf(Peer& peer) { return flow::GameTableJson(peer.App()).value_or("<no table>"); }

  // The panels' controls as a player presses them, with the shown piece set as a tap would.
  static void Visit(Peer& peer, int city) {
    // The handler takes no city and works on the active one, so this must be set first. at()
    // throws on an index outside the list.
    Cities(peer).activeCity = Cities(peer).allCity.at(static_cast<size_t>(city));
    Cities(peer)._OnVisitCity();
  }
  static void Hospital(Peer& peer, int city) {
    Cities(peer).activeCity = Cities(peer).allCity.at(static_cast<size_t>(city));
    Cities(peer)._OnHospital();
  }
  // The action comes as a member pointer, so one helper serves adding and removing both water and
  // prevention tokens. The handlers take no region, so it has to be shown before the press.
  static void InRegion(Peer& peer, int region, void (RegionChangePanel::*press)()) {
    Regions(peer).ShowRegion(*Regions(peer).allregion.at(static_cast<size_t>(region)));
    (Regions(peer).*press)();
  }
  static void OnLane(Peer& peer, int lane, void (AllLane::*press)()) {
    // Chooses the lane for the press that follows, since the handlers take no index.
    Lanes(peer).ToggleLane(lane);
    (Lanes(peer).*press)();
  }

  // Keeps only the boat and train clips, in playing order, so that other effects do not disturb
  // the comparison.
  static Lines TravelSounds(Peer& peer) {
    Lines sounds;
    for (const auto& event : peer.App().GetEffectsPlayer().History()) {
      const audio::SoundCatalog clips;
      if (event.clip == clips.moveByBoat || event.clip == clips.moveByTrain) sounds.push_back(event.clip);
    }
    return sounds;
  }

  // Comparing with the first peer is enough, since texts equal to the same text are equal to each
  // other.
  void ExpectOneTable(const std::vector<Peer*>& peers) {
    for (Peer* peer : peers) EXPECT_EQ(TableOf(*peer), TableOf(*peers[0])) << peer->Name() << " holds another table";
  }

};

TEST_F(BoardRoomTest, TheTravelSoundFollowsTheHarbourRuleFromTheFirstVisitOn) {
  struct Case {
    const char* what;
    std::vector<int> visits;
    Lines sounds;
  };
  const audio::SoundCatalog clips;
  const Lines boat{clips.moveByBoat}, train{clips.moveByTrain};
  // Each visit adds one sound. An inland target gives the train, also when the pawn comes from a
  // harbour: Cirebon and then Bandung must sound as boat, train. A harbour gives the boat on a
  // first visit or when the pawn comes from another harbour.
  const std::vector<Case> cases = {
      {"a first visit to a harbour", {kCirebon}, boat},
      {"a first visit inland", {kBandung}, train},
      {"harbour to harbour", {kCirebon, kBandaAceh}, {boat[0], boat[0]}},
      {"harbour to inland", {kCirebon, kBandung}, {boat[0], train[0]}},
      {"the same city again", {kBandung, kBandung}, {train[0], train[0]}},
  };
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh pawn record of Budi's, as after a return: its bookkeeping starts empty.
    Cities(budi).patt->currentCity = Cities(budi).patt->prevCity = nullptr;
    // One game serves the whole table, so the sounds of the row before have to go. Resetting the
    // pawn record on Budi's side alone must be enough for the right sound on all peers.
    for (Peer* peer : peers) peer->App().GetEffectsPlayer().ClearHistory();
    for (int city : c.visits) {
      Visit(budi, city);
      // Settles after each visit, so that the second visit of a row starts from the result of the
      // first.
      harness.Settle();
    }
    for (Peer* peer : peers) EXPECT_EQ(TravelSounds(*peer), c.sounds) << peer->Name();
  }
}

TEST_F(BoardRoomTest, PawnsStandOnTheSpotOfTheirTurnAndTheFacilitatorMovesThePawnOfTheTurn) {
  auto peers = StartedGame();
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  Visit(budi, kBandung);
  harness.Settle();
  Manager(budi).On_EndTurn();
  harness.Settle();
  // The facilitator moves the pawn of the turn (Citra's, turn index 1), not a pawn of its own.
  Visit(ana, kBandung);
  harness.Settle();
  // Roles are read from the controller because they index playerAvailableBool and playerNumber,
  // while the spots in a city are indexed by turn. Mixing the two up would check the wrong pawn.
  const auto& roles = roomtest::Controller(ana).roles;
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    const CityAttribute& bandung = *Cities(*peer).allCity[kBandung];
    EXPECT_TRUE(bandung.playerAvailableBool[static_cast<size_t>(roles[0])]);
    EXPECT_TRUE(bandung.playerAvailableBool[static_cast<size_t>(roles[1])]);
    for (int turn : {0, 1}) {
      const platform::SceneObject& figure = *Roster(*peer).playerNumber[static_cast<size_t>(roles[turn])];
      EXPECT_EQ(figure.Position(), bandung.playerSpots[static_cast<size_t>(turn)]->Position()) << "turn " << turn;
      // The order is the base plus the turn, base + 0 for Budi and base + 1 for Citra, so two
      // pawns in one city do not tie.
      EXPECT_EQ(figure.GetComponent<platform::Sprite>()->DrawingOrder(), Cities(*peer).pawnOrderBase + turn);
    }
  }
  EXPECT_EQ(rooms::ReconnectAndRejoin::reconnectAndRejoin(ana.App())->lastTownId, kBandung)
      << "the sender's own seat keeps the city";

  // Budi's pawn goes on: it leaves Bandung on every peer.
  Manager(ana).On_ChooseTurn(0);
  harness.Settle();
  Visit(budi, kCirebon);
  harness.Settle();
  for (Peer* peer : peers) {
    EXPECT_FALSE(Cities(*peer).allCity[kBandung]->playerAvailableBool[static_cast<size_t>(roles[0])]);
    EXPECT_TRUE(Cities(*peer).allCity[kCirebon]->playerAvailableBool[static_cast<size_t>(roles[0])]);
  }
  ExpectOneTable(peers);
}

TEST_F(BoardRoomTest, EachColourHasOneHospitalThatMovesToTheLatestBuild) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  Hospital(budi, kBandung);  // red: taken from Jakarta
  Hospital(budi, kBandaAceh);  // yellow: the first one
  Hospital(budi, kBandung);  // again: nothing changes but the sound
  // The three builds go out before this single Settle, so the peers must agree after a quick run
  // of builds too.
  harness.Settle();
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    const CityChangePanel& panel = Cities(*peer);
    EXPECT_FALSE(panel.allCity[kJakarta]->hospital);
    EXPECT_FALSE(panel.allCity[kJakarta]->hospitalGO->IsActive());
    EXPECT_TRUE(panel.allCity[kBandung]->hospital);
    EXPECT_TRUE(panel.allCity[kBandung]->hospitalGO->IsActive());
    // hospitalLocation is indexed by colour: slot 2 is red and slot 3 is yellow.
    EXPECT_EQ(panel.hospitalLocation[2], panel.allCity[kBandung]);
    EXPECT_EQ(panel.hospitalLocation[3], panel.allCity[kBandaAceh]);
    const auto& history = peer->App().GetEffectsPlayer().History();
    // Counts only the building clip, so other effects in the history do not matter. The repeated
    // build in Bandung sounds as well, which makes three.
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [](const auto& e) { return e.clip == audio::SoundCatalog{}.buildingHospital; }),
              3);
  }
}

TEST_F(BoardRoomTest, WaterTokensKeepWithinTheSupplyAndARegionGivesBackOnlyWhatItHolds) {
  struct Case {
    const char* what;
    int supply;
    std::vector<void (RegionChangePanel::*)()> presses;
    int regionWater;
    int supplyAfter;
  };
  const auto add = &RegionChangePanel::_OnAddWaterPurify;
  const auto take = &RegionChangePanel::_OnRemoveWaterPurify;
  // In the second row the first add leaves the region with 1 and the supply with 0, so the second
  // add does nothing. In the third the supply goes from 13 to 12 and back to 13, and the second
  // take finds an empty region and must not raise it again.
  const std::vector<Case> cases = {
      {"two of three", 3, {add, add}, 2, 1},
      {"none left", 1, {add, add}, 1, 0},
      {"back to 14", 13, {add, take, take}, 0, 13},
      {"none to take back", 10, {take}, 0, 10},
  };
  auto peers = StartedGame();
  // Each row gets a region of its own, so water left by one row does not count in the next.
  int region = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each peer keeps its own count of the supply, so it has to be set on all of them, or they
    // would start from different numbers.
    for (Peer* peer : peers) Roster(*peer).amountWaterToken = c.supply;
    for (auto press : c.presses) InRegion(*peers[1], region, press);
    harness.Settle();
    for (Peer* peer : peers) {
      const RegionAttribute& shown = *Regions(*peer).allregion[static_cast<size_t>(region)];
      EXPECT_EQ(shown.waterQty, c.regionWater) << peer->Name();
      EXPECT_EQ(Roster(*peer).amountWaterToken, c.supplyAfter) << peer->Name();
      // An empty region fades its icon to 0.3 and hides the number instead of showing 0.
      EXPECT_EQ(shown.purifyWater->GetColor().a, c.regionWater > 0 ? 1.0f : 0.3f) << peer->Name();
      EXPECT_EQ(shown.waterQtyText->Object().IsActive(), c.regionWater > 0) << peer->Name();
    }
    ++region;
  }
}

TEST_F(BoardRoomTest, ThePreventionTokenGoesFromRestToARegionToAnotherAndBack) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  // Read before the first move, because the final check needs the place where the token lay at the
  // start.
  const platform::Vector3 rest = Regions(budi).preventionToken->Position();
  InRegion(budi, kRegionA, &RegionChangePanel::_OnAddPreventionToken);
  harness.Settle();
  InRegion(budi, kRegionB, &RegionChangePanel::_OnAddPreventionToken);
  harness.Settle();
  for (Peer* peer : peers) {
    const RegionChangePanel& regions = Regions(*peer);
    EXPECT_FALSE(regions.allregion[kRegionA]->preventionTokenStatus);
    EXPECT_TRUE(regions.allregion[kRegionB]->preventionTokenStatus);
    EXPECT_EQ(regions.currentTokenPos, regions.allregion[kRegionB]);
    EXPECT_EQ(regions.preventionToken->Position(), regions.allregion[kRegionB]->preventionTokenSpot->Position());
  }
  // The impossible moves are never sent.
  harness.HoldOutbound(budi);
  // Region B already holds the token and region A does not, so neither press may send anything.
  // With Budi's outgoing messages held back, one that was sent would be counted as pending.
  InRegion(budi, kRegionB, &RegionChangePanel::_OnAddPreventionToken);
  InRegion(budi, kRegionA, &RegionChangePanel::_OnRemovePreventionToken);
  EXPECT_EQ(harness.Network().PendingOutbound(budi.Name()), 0u);
  // Lifted before the real removal, whose message has to reach the others.
  harness.ReleaseOutbound(budi);
  InRegion(budi, kRegionB, &RegionChangePanel::_OnRemovePreventionToken);
  harness.Settle();
  for (Peer* peer : peers) {
    EXPECT_FALSE(Regions(*peer).isPreventionPlaced);
    EXPECT_EQ(Regions(*peer).preventionToken->Position(), rest);
  }
}

TEST_F(BoardRoomTest, LanesTakeARailPieceWhileThereIsOneAndGiveItBack) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  // Each peer counts the pieces itself. Starting from 2, a build must show 1 and the destroyed
  // lane must bring the count back to 2.
  for (Peer* peer : peers) Roster(*peer).amountRail = 2;
  OnLane(budi, kLane, &AllLane::_OnButtonBuildLane);
  harness.Settle();
  for (Peer* peer : peers) {
    const LaneAttribute& lane = *Lanes(*peer).ListEveryLane[kLane];
    EXPECT_TRUE(lane.isLaneActive);
    EXPECT_EQ(lane.picture->GetColor().a, 1.0f);
    EXPECT_EQ(roomtest::TextOf(*peer, "RailSupplyText"), "1");
  }
  OnLane(budi, kLane, &AllLane::_OnButtonDestroyLane);
  // Checked before the Settle, so an indicator that waited for the message to come round would
  // fail.
  EXPECT_FALSE(Lanes(budi).railActive->IsActive()) << "the sender's indicator goes at once";
  harness.Settle();
  for (Peer* peer : peers) {
    EXPECT_FALSE(Lanes(*peer).ListEveryLane[kLane]->isLaneActive);
    EXPECT_EQ(Lanes(*peer).ListEveryLane[kLane]->picture->GetColor().a, LaneAttribute::kUnbuiltOpacity);
    EXPECT_EQ(Roster(*peer).amountRail, 2);
  }
  // With no piece left nothing is sent; the toggle handler flips under the same rule.
  for (Peer* peer : peers) Roster(*peer).amountRail = 0;
  harness.HoldOutbound(budi);
  OnLane(budi, kLane, &AllLane::_OnButtonBuildLane);
  EXPECT_EQ(harness.Network().PendingOutbound(budi.Name()), 0u);
  harness.ReleaseOutbound(budi);
  // Calls the message handler directly, past the button. With no piece left, the unbuilt lane must
  // stay unbuilt.
  Lanes(budi).RPC_ToggleLane(kLane);
  EXPECT_FALSE(Lanes(budi).ListEveryLane[kLane]->isLaneActive);
}

TEST_F(BoardRoomTest, IdsFromTheNetworkOutsideTheBoardAreIgnoredWithOneLine) {
  auto peers = StartedGame();
  Peer& ana = *peers[0];
  const std::string before = TableOf(ana);
  // Cleared so that the count below takes in only the lines of these calls.
  ana.ClearLog();
  // The handlers are called directly, as a message from another peer would do. Each call carries
  // at least one id beyond the board, and a valid id beside it must not lead to half a change. Ten
  // calls must give ten log lines.
  Cities(ana).RPC_VisitCity(99, -1, 0, 0, 0, 0, 0);
  Cities(ana).RPC_VisitCity(kBandung, 77, 0, 0, 0, 0, 0);
  Cities(ana).RPC_VisitCity(kBandung, -1, 0, 0, 0, 0, 9);
  Cities(ana).RPC_Hospital(-3);
  Regions(ana).RPC_AddPurifyWater(40);
  Regions(ana).RPC_RemovePurifyWater(-1);
  Regions(ana).RPC_AddPreventionToken(12, kRegionA);
  Regions(ana).RPC_RemovePreventionToken(-1, 8);
  Lanes(ana).RPC_BuildLane(1000);
  Lanes(ana).RPC_DestroyLane(-2);
  EXPECT_EQ(roomtest::LogLinesWith(ana, "ignored").size(), 10u);
  // The whole table is compared, so a change in a part that the call did not name would show as
  // well.
  EXPECT_EQ(TableOf(ana), before);
}

// A pair of clashing moves with the name shown when it fails. run must leave the network settled,
// because the test compares the tables right after it.
struct Race {
  const char* what;
  std::function<void(BoardRoomTest&, Peer& budi, Peer& citra)> run;
};

// Runs one race for each int parameter, which is an index into Races().
class BoardRaceTest : public BoardRoomTest, public ::testing::WithParamInterface<int> {
 public:
  static const std::vector<Race>& Races();
  harness::RoomHarness& Harness() { return harness; }
  using MenuRoomTest::AtOnce;
};

// The list is built once, on the first call. Its lambdas stand inside a static member function, so
// they can use the fixture's protected static helpers, such as Visit and OnLane, by their plain
// names.
const std::vector<Race>& BoardRaceTest::Races() {
  static const std::vector<Race> races = {
      {"two visits",
       [](BoardRoomTest& t, Peer& budi, Peer& citra) {
         // The race receives the base type, and this downcast is valid because the test passes
         // itself, a BoardRaceTest. Passing a plain BoardRoomTest would be undefined behaviour.
         static_cast<BoardRaceTest&>(t).AtOnce(citra, [&] { Visit(citra, kCirebon); }, budi,
                                               [&] { Visit(budi, kBandung); });
       }},
      {"two hospitals of one colour",
       [](BoardRoomTest& t, Peer& budi, Peer& citra) {
         // Both cities are red, so the builds compete for one hospital. Either may win, as long as
         // all peers hold the same result.
         static_cast<BoardRaceTest&>(t).AtOnce(citra, [&] { Hospital(citra, kCirebon); }, budi,
                                               [&] { Hospital(budi, kBandung); });
       }},
      {"the token into two regions",
       [](BoardRoomTest& t, Peer& budi, Peer& citra) {
         static_cast<BoardRaceTest&>(t).AtOnce(
             citra, [&] { InRegion(citra, kRegionB, &RegionChangePanel::_OnAddPreventionToken); }, budi,
             [&] { InRegion(budi, kRegionA, &RegionChangePanel::_OnAddPreventionToken); });
       }},
      {"the last rail piece",
       [](BoardRoomTest& t, Peer& budi, Peer& citra) {
         // Nineteen lanes built first leave one piece.
         for (int lane = 10; lane < 29; ++lane) OnLane(budi, lane, &AllLane::_OnButtonBuildLane);
         // Citra's count must have caught up with the nineteen builds before the race. The supply
         // starts at 20, so one piece is left.
         static_cast<BoardRaceTest&>(t).Harness().Settle();
         EXPECT_EQ(Roster(citra).amountRail, 1);
         // Both players see a piece left when they press, but it is enough for only one of the two
         // lanes.
         static_cast<BoardRaceTest&>(t).AtOnce(citra, [&] { OnLane(citra, kLane + 1, &AllLane::_OnButtonBuildLane); },
                                               budi, [&] { OnLane(budi, kLane, &AllLane::_OnButtonBuildLane); });
       }},
      {"one lane built twice",
       [](BoardRoomTest& t, Peer& budi, Peer& citra) {
         // Here both want the same lane, so the later build must not take a second piece. The test
         // body checks the count for this race.
         static_cast<BoardRaceTest&>(t).AtOnce(citra, [&] { OnLane(citra, kLane, &AllLane::_OnButtonBuildLane); },
                                               budi, [&] { OnLane(budi, kLane, &AllLane::_OnButtonBuildLane); });
       }},
  };
  return races;
}

TEST_P(BoardRaceTest, PlayersChangingTheBoardAtOnceEndWithOneTableAndAFreshPageHoldsItToo) {
  const Race& race = Races().at(static_cast<size_t>(GetParam()));
  SCOPED_TRACE(race.what);
  // Citra's tab keeps its key and its seat.
  const std::string key = "citra-kept-seat-key-0002";
  // The same holder goes to the first page and to the reloaded one, so what the first page keeps
  // in it is there for the second. It starts empty.
  auto citrasTab = std::make_shared<std::optional<std::string>>();
  auto peers = StartedGameWithCitrasTab(key, citrasTab);
  Peer& citra = *peers[2];

  race.run(*this, *peers[1], citra);
  ExpectOneTable(peers);
  // Matched by text, so this string must stay the same as the entry in Races(). From a supply of
  // 20, a piece taken twice would leave 18.
  if (std::string(race.what) == "one lane built twice") {
    EXPECT_EQ(Roster(*peers[0]).amountRail, 19) << "one lane takes one piece";
  }

  // The old page goes first, so that the new one comes back with the same key to a seat whose
  // connection is gone.
  harness.Drop(citra);
  // Replaces the pointer too, so that the comparison below reads the new page's table and not the
  // dropped one's.
  peers[2] = &ReloadPage("Citra on a new page", key, citrasTab);
  ExpectOneTable(peers);
}

// The range gives 0 to 4, one for each entry of Races(). A race added there runs only when the end
// is raised as well, and at() throws if the range goes past the list.
INSTANTIATE_TEST_SUITE_P(EachRace, BoardRaceTest, ::testing::Range(0, 5));

}  // namespace
}  // namespace wabah::board
