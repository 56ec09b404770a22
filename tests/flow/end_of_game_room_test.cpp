// The end of a game between real peers: the outbreak and infection-rate tracks one step at a
// time, researches completed and taken back, the defeat checks and the victory check of each end
// of turn with the room master's play time on every end screen, and one table everywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_catalog.h"
#include "board/city_change_panel.h"
#include "cards/city_event_deck.h"
#include "flow/game_manager.h"
#include "flow/game_table.h"
#include "flow/lose_controller.h"
#include "flow/outbreak_level.h"
#include "flow/rate_level.h"
#include "flow/research_controller.h"
#include "platform/audio_player.h"
#include "platform/sprite.h"
#include "platform/text.h"
#include "players/player_all.h"
#include "rooms/menu_room_fixture.h"

namespace wabah::flow {
namespace {

using roomtest::Peer;

class EndOfGameTest : public roomtest::MenuRoomTest {
 protected:
  // Ana the facilitator, Budi and Citra on turn indices 0 and 1, Play pressed.
  std::vector<Peer*> StartedGame() {
    // The order of the names fixes the order of the peers: peers[0] is the facilitator, and the
    // role player of turn index i is peers[i + 1].
    auto peers = WaitingRoom({"Ana", "Budi", "Citra"});
    roomtest::Press(*peers[0], "StartButton");
    harness.Settle();
    roomtest::Press(*peers[0], "EndSetupButton");
    harness.Settle();
    return peers;
  }

  template <class T>
  static T& Find(Peer& peer) {
    // Including inactive objects lets the tests reach screens and panels that are hidden at the
    // time. The result is dereferenced at once, so a T must exist in the peer's scene.
    return *peer.App().GetScene().FindObjectOfType<T>(platform::FindInactive::Include);
  }
  // A peer without a table gives a fixed text, so comparing it with a peer that has one fails with
  // a readable difference instead of throwing on an empty optional.
  static std::string TableOf(Peer& peer) { return GameTableJson(peer.App()).value_or("<no table>"); }
  // Counts over the whole history since the last ClearHistory, so a test that repeats its steps
  // has to clear the history between them.
  static int Played(Peer& peer, const std::string& clip) {
    const auto& history = peer.App().GetEffectsPlayer().History();
    return static_cast<int>(std::count_if(history.begin(), history.end(), [&](const auto& e) { return e.clip == clip; }));
  }
  // The current outbreak level is the one drawn fully opaque. The count must be exactly one: zero
  // means no level is marked, and two means an old one was not dimmed.
  static int OpaqueLevels(Peer& peer) {
    const auto& levels = Find<OutbreakLevel>(peer).allLevel;
    return static_cast<int>(std::count_if(levels.begin(), levels.end(), [](const platform::Sprite* s) {
      return s->GetColor().a == 1.0f;
    }));
  }

  void ExpectOneTable(const std::vector<Peer*>& peers) {
    // Every peer is held against the facilitator's table, which is enough to show that they all
    // agree with each other.
    for (Peer* peer : peers) EXPECT_EQ(TableOf(*peer), TableOf(*peers[0])) << peer->Name() << " holds another table";
  }

  void EndTurn(Peer& peer) {
    // The handler is called directly, so ending the turn does not depend on the next button being
    // shown on that peer.
    flow::GameManager::instance(peer.App())->On_EndTurn();
    harness.Settle();
  }


  const audio::SoundCatalog clips;
};

TEST_F(EndOfGameTest, TracksMoveOneStepAtATimeOnEveryPeer) {
  struct Case {
    const char* what;
    std::vector<int> requests;
    int outbreakLevel;
    // A step down plays the same clip as a step up, so {1, 0} expects two plays, while a refused
    // request expects none.
    int sounds;
  };
  // A request moves the track only when it is one level away from the current one. From level 0, a
  // request for 2 is refused although level 2 exists, and -1 and 99 are refused as well.
  const std::vector<Case> cases = {
      {"the current level", {0}, 0, 0},
      {"two levels away", {2}, 0, 0},
      {"one up", {1}, 1, 1},
      {"up and back down", {1, 0}, 0, 2},
      {"off the track", {-1, 99}, 0, 0},
  };
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the start through the room, as a player would.
    while (Find<OutbreakLevel>(budi).currentLevel > 0) {
      Find<OutbreakLevel>(budi).ChangeLevel(Find<OutbreakLevel>(budi).currentLevel - 1);
      // The level has to come down before the loop condition reads it again and the next request
      // is worked out from it.
      harness.Settle();
    }
    // Stepping back to the start plays the rising clip too. Without clearing here, the case after
    // "one up" would count the step from 1 to 0 as its own.
    for (Peer* peer : peers) peer->App().GetEffectsPlayer().ClearHistory();
    for (int level : c.requests) {
      Find<OutbreakLevel>(budi).ChangeLevel(level);
      // Each request is judged against the level left by the one before. In {1, 0} the track must
      // have reached 1 before 0 is asked for.
      harness.Settle();
    }
    for (Peer* peer : peers) {
      EXPECT_EQ(Find<OutbreakLevel>(*peer).currentLevel, c.outbreakLevel) << peer->Name();
      EXPECT_EQ(OpaqueLevels(*peer), 1) << peer->Name();
      EXPECT_EQ(Played(*peer, clips.risingOutbreak), c.sounds) << peer->Name();
    }
  }

  // The infection-rate marker goes to the end of its track and no further.
  RateLevel& rate = Find<RateLevel>(budi);
  const int last = static_cast<int>(rate.allLevel.size()) - 1;
  // The last pass asks for level last + 1, one past the end of the track, and the marker must stay
  // at last.
  for (int level = 1; level <= last + 1; ++level) {
    rate.ChangeLevel(level);
    harness.Settle();
  }
  for (Peer* peer : peers) {
    EXPECT_EQ(Find<RateLevel>(*peer).currentLevel, last) << peer->Name();
    EXPECT_EQ(Find<RateLevel>(*peer).mark->Position(), Find<RateLevel>(*peer).allLevel[last]->Position());
  }
  ExpectOneTable(peers);
}

TEST_F(EndOfGameTest, AnUpAndADownRequestSentTogetherLeaveOneLevelEverywhere) {
  auto peers = StartedGame();
  // Starting from level 1 puts both 2 and 0 one step away, so each of the two requests is valid on
  // its own when it is sent.
  Find<OutbreakLevel>(*peers[1]).ChangeLevel(1);
  harness.Settle();
  AtOnce(*peers[1], [&] { Find<OutbreakLevel>(*peers[1]).ChangeLevel(2); }, *peers[2],
         [&] { Find<OutbreakLevel>(*peers[2]).ChangeLevel(0); });
  // Whichever request is applied first puts the other two levels away, so the track ends at 2 or
  // at 0 depending on the order. The test therefore asks only that all peers agree, not which
  // level won.
  ExpectOneTable(peers);
  for (Peer* peer : peers) EXPECT_EQ(OpaqueLevels(*peer), 1) << peer->Name();
}

TEST_F(EndOfGameTest, FourResearchesWinAtTheNextEndOfTurnWithTheFacilitatorsTimeEverywhere) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  for (int id = 0; id < 4; ++id) Find<ResearchController>(budi)._OnClickResearchpMinus(id);
  // Completing one that is complete already changes nothing.
  AtOnce(budi, [&] { Find<ResearchController>(budi)._OnClickResearchpMinus(0); }, *peers[2],
         [&] { Find<ResearchController>(*peers[2])._OnClickResearchpMinus(0); });
  for (Peer* peer : peers) {
    // Research 0 was clicked three times in all and counts once, so the total is 4 and not 6.
    EXPECT_EQ(Find<ResearchController>(*peer).totalResearch, 4) << peer->Name();
    EXPECT_FALSE(Find<ResearchController>(*peer).winScreen->IsActive()) << "not before the end of the turn";
  }
  // The clocks differ; the facilitator's time is the one shown.
  flow::GameManager::instance(peers[0]->App())->timeText->SetText("01:02:03");
  EndTurn(budi);
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    const ResearchController& research = Find<ResearchController>(*peer);
    EXPECT_TRUE(research.winScreen->IsActive());
    EXPECT_EQ(research.durationText->GetText(), "(durasi 01:02:03)");
    EXPECT_EQ(research.rollingText->GetText(), ResearchController::RollingText("01:02:03"));
    EXPECT_EQ(Played(*peer, clips.WinningMusic), 1);
  }
  ExpectOneTable(peers);
}

TEST_F(EndOfGameTest, AResearchTakenBackBeforeTheEndOfTurnGivesNoVictory) {
  auto peers = StartedGame();
  ResearchController& research = Find<ResearchController>(*peers[1]);
  // All four are completed first, so the total really touches 4 before it falls back. A victory
  // decided at the fourth completion instead of at the end of the turn would show up here.
  for (int id = 0; id < 4; ++id) research._OnClickResearchpMinus(id);
  research._OnClickResearchpPlus(2);
  research._OnClickResearchpPlus(2);  // taken back once only
  harness.Settle();
  EndTurn(*peers[1]);
  for (Peer* peer : peers) {
    EXPECT_EQ(Find<ResearchController>(*peer).totalResearch, 3);
    EXPECT_FALSE(Find<ResearchController>(*peer).winScreen->IsActive());
  }
}

TEST_F(EndOfGameTest, DefeatShowsTheLastCausesMessageOnceAndBeforeAVictory) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  // Every yellow cube on the board, through the room.
  auto& cities = Find<board::CityChangePanel>(budi);
  // _OnYellowPlus is given no city, so the panel's activeCity has to be set before it is called.
  cities.activeCity = cities.allCity.at(3);
  for (int i = 0; i < 24; ++i) cities._OnYellowPlus();
  harness.Settle();
  // The track takes one level at a time, so reaching level 8 needs eight settled requests.
  for (int i = 0; i < 8; ++i) {
    Find<OutbreakLevel>(budi).ChangeLevel(i + 1);
    harness.Settle();
  }
  // With the four researches done as well, one end of turn meets two causes of defeat and the
  // victory together.
  for (int id = 0; id < 4; ++id) Find<ResearchController>(budi)._OnClickResearchpMinus(id);
  harness.Settle();
  flow::GameManager::instance(peers[0]->App())->timeText->SetText("00:42:00");
  EndTurn(budi);
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    const LoseController& lose = Find<LoseController>(*peer);
    EXPECT_TRUE(lose.Lost());
    EXPECT_TRUE(lose.frameResult->IsActive());
    EXPECT_EQ(lose.loseMessage->GetText(), LoseController::Message(LoseController::Cause::Outbreaks, "00:42:00"))
        << "the outbreaks are tested last and their message stays";
    EXPECT_EQ(lose.durationText->GetText(), "(durasi 00:42:00)");
    EXPECT_TRUE(Find<ResearchController>(*peer).winScreen->IsActive()) << "both screens";
    // Two causes hold at the same end of turn, yet the music plays once.
    EXPECT_EQ(Played(*peer, clips.loseMusic), 1);
  }
  // A later end of turn neither plays the music again nor changes the message.
  flow::GameManager::instance(peers[0]->App())->timeText->SetText("00:50:00");
  // Both causes still hold at this second end of turn and the facilitator's clock reads another
  // time, so a defeat handled again would show up as 00:50:00 or as a second play of the clip.
  EndTurn(*peers[2]);
  for (Peer* peer : peers) {
    EXPECT_EQ(Played(*peer, clips.loseMusic), 1) << peer->Name();
    EXPECT_EQ(Find<LoseController>(*peer).durationText->GetText(), "(durasi 00:42:00)") << peer->Name();
  }
  ExpectOneTable(peers);
}

struct DefeatCase {
  const char* what;
  // Which causes the test brings about before the turn ends. Any that are left false must not hold
  // by accident.
  bool cubes, deck, outbreaks;
  // The cause whose message must be left on the screen. When the empty deck and the outbreaks hold
  // together it is the outbreaks, which are tested later.
  LoseController::Cause shown;
};
const DefeatCase kDefeatCases[] = {
    {"a cube colour run out", true, false, false, LoseController::Cause::Cubes},
    {"the player deck run out", false, true, false, LoseController::Cause::PlayerCards},
    {"the outbreaks at their last level", false, false, true, LoseController::Cause::Outbreaks},
    {"the outbreaks and an empty deck", false, true, true, LoseController::Cause::Outbreaks},
};

// EndOfGameTest is already a gtest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second testing::Test base.
class DefeatCauseTest : public EndOfGameTest, public ::testing::WithParamInterface<DefeatCase> {};

TEST_P(DefeatCauseTest, EachCauseAloneOrTogetherGivesTheLastCausesMessage) {
  const DefeatCase& c = GetParam();
  SCOPED_TRACE(c.what);
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  // An empty deck is itself a cause of defeat, so a deal that left nothing to draw would blur
  // every case that is meant to test another cause.
  ASSERT_GT(Find<cards::CityEventDeck>(budi).CardsLeftToDraw(), 0) << "the deal left cards to draw";
  if (c.cubes) {
    auto& cities = Find<board::CityChangePanel>(budi);
    cities.activeCity = cities.allCity.at(3);
    for (int i = 0; i < 24; ++i) cities._OnBlackPlus();
    harness.Settle();
  }
  // The flag is part of the loop condition, so the loop does not run at all in cases without
  // outbreaks.
  for (int i = 0; c.outbreaks && i < 8; ++i) {
    Find<OutbreakLevel>(budi).ChangeLevel(i + 1);
    harness.Settle();
  }
  // The deck empty on every peer alike, as if every card had been drawn.
  if (c.deck) {
    // Writing to one peer's deck directly sends nothing through the room, so it is repeated on
    // each of them.
    for (Peer* peer : peers) Find<cards::CityEventDeck>(*peer).deck.clear();
  }
  flow::GameManager::instance(peers[0]->App())->timeText->SetText("00:07:00");
  EndTurn(budi);
  for (Peer* peer : peers) {
    EXPECT_TRUE(Find<LoseController>(*peer).Lost()) << peer->Name();
    EXPECT_EQ(Find<LoseController>(*peer).loseMessage->GetText(), LoseController::Message(c.shown, "00:07:00"))
        << peer->Name();
  }
}

INSTANTIATE_TEST_SUITE_P(EachCause, DefeatCauseTest, ::testing::ValuesIn(kDefeatCases));

TEST_F(EndOfGameTest, TwoPlayersCompletingTheFourthResearchAtOnceBothWinOnEveryPeer) {
  auto peers = StartedGame();
  for (int id = 0; id < 3; ++id) Find<ResearchController>(*peers[1])._OnClickResearchpMinus(id);
  harness.Settle();
  // Three researches are complete and settled, so each of the two players sends what looks to them
  // like the winning fourth.
  AtOnce(*peers[1], [&] { Find<ResearchController>(*peers[1])._OnClickResearchpMinus(3); }, *peers[2],
         [&] { Find<ResearchController>(*peers[2])._OnClickResearchpMinus(3); });
  EndTurn(*peers[1]);
  for (Peer* peer : peers) {
    // The request applied second finds research 3 already complete, so the total stays at 4
    // instead of going to 5.
    EXPECT_EQ(Find<ResearchController>(*peer).totalResearch, 4) << peer->Name();
    EXPECT_TRUE(Find<ResearchController>(*peer).winScreen->IsActive()) << peer->Name();
  }
  ExpectOneTable(peers);
}

TEST_F(EndOfGameTest, TheFacilitatorStartsANewGameWithTheSamePlayersOnAFreshTable) {
  auto peers = StartedGame();
  // A copy rather than a reference, so that it still holds the first game's roles when they are
  // compared after the new game has started.
  const std::vector<int> roles = roomtest::Controller(*peers[1]).roles;
  for (int i = 0; i < 8; ++i) {
    Find<OutbreakLevel>(*peers[1]).ChangeLevel(i + 1);
    harness.Settle();
  }
  EndTurn(*peers[1]);
  // The new game button pressed below belongs to the defeat, so going on without one would prove
  // nothing.
  ASSERT_TRUE(Find<LoseController>(*peers[2]).Lost());
  EXPECT_FALSE(roomtest::IsShown(*peers[1], "LoseNewGameButton")) << "the facilitator's control alone";
  roomtest::Press(*peers[0], "LoseNewGameButton");
  harness.Settle();
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    EXPECT_FALSE(Find<LoseController>(*peer).Lost());
    EXPECT_EQ(Find<OutbreakLevel>(*peer).currentLevel, 0);
    EXPECT_EQ(roomtest::Controller(*peer).roles, roles);
    // One pawn for each of the three peers. Pawns left over from the first game would raise this
    // count and the count of own pawns below.
    EXPECT_EQ(roomtest::Pawns(*peer).size(), 3u);
    EXPECT_EQ(roomtest::OwnPawns(*peer).size(), 1u);
    EXPECT_GT(Find<cards::CityEventDeck>(*peer).CardsLeftToDraw(), 0) << "a new deal";
  }
  ExpectOneTable(peers);
  // The new game plays on: Play, then a turn.
  roomtest::Press(*peers[0], "EndSetupButton");
  harness.Settle();
  EndTurn(*peers[1]);
  ExpectOneTable(peers);
  // The new game begins at turn index 0 again, so a single end of turn gives 1.
  EXPECT_EQ(flow::GameManager::instance(peers[2]->App())->currentPlayerTurn, 1);
  // Someone joining now rebuilds both games in order and holds the second one's table.
  Peer& dewi = AddPlayer("Dewi");
  JoinRoom(dewi, "Dewi", "R");
  harness.Settle();
  EXPECT_EQ(TableOf(dewi), TableOf(*peers[0]));
}

TEST_F(EndOfGameTest, WithNothingRunOutAnEndOfTurnShowsNoDefeat) {
  auto peers = StartedGame();
  // Seven steps stop at level 7, one short of the level 8 that brings defeat in the tests above.
  for (int i = 0; i < 7; ++i) {
    Find<OutbreakLevel>(*peers[1]).ChangeLevel(i + 1);
    harness.Settle();
  }
  EndTurn(*peers[1]);
  for (Peer* peer : peers) EXPECT_FALSE(Find<LoseController>(*peer).Lost()) << peer->Name();
}

TEST_F(EndOfGameTest, IdsFromTheNetworkOutsideTheTracksAreIgnoredWithOneLine) {
  auto peers = StartedGame();
  Peer& ana = *peers[0];
  const std::string before = TableOf(ana);
  // Only the lines from the four calls below may be counted, so whatever the start of the game
  // logged is dropped first.
  ana.ClearLog();
  // The RPC handlers are called directly on one peer, as an arriving message would call them, so
  // the range check has to be in the handler itself and not only in the sending code.
  Find<ResearchController>(ana).RPC_ResearchMinus(9);
  Find<ResearchController>(ana).RPC_ResearchPlus(-1);
  Find<OutbreakLevel>(ana).RPC_ChangeLevel(40);
  Find<RateLevel>(ana).RPC_ChangeLevel(-5);
  // Four calls with four bad ids give one line each.
  EXPECT_EQ(roomtest::LogLinesWith(ana, "ignored").size(), 4u);
  EXPECT_EQ(TableOf(ana), before);
}

TEST_F(EndOfGameTest, APageThatComesBackAfterTheDefeatHoldsTheSameEnd) {
  const std::string key = "citra-kept-seat-key-0003";
  // Shared between the first page and the reloaded one, so what the first leaves in it is still
  // there after its peer has been dropped.
  auto citrasTab = std::make_shared<std::optional<std::string>>();
  auto peers = StartedGameWithCitrasTab(key, citrasTab);
  Peer& citra = *peers[2];
  for (int i = 0; i < 8; ++i) {
    Find<OutbreakLevel>(*peers[1]).ChangeLevel(i + 1);
    harness.Settle();
  }
  flow::GameManager::instance(peers[0]->App())->timeText->SetText("00:13:37");
  EndTurn(*peers[1]);

  harness.Drop(citra);
  Peer& reloaded = ReloadPage("Citra on a new page", key, citrasTab);
  // The old entry refers to the dropped page. It has to be replaced before the tables are
  // compared, so that the new page is the one checked.
  peers[2] = &reloaded;
  ExpectOneTable(peers);
  // The reloaded page was not there when the turn ended, so it has to show the time recorded with
  // the defeat and not a time of its own.
  EXPECT_EQ(Find<LoseController>(reloaded).durationText->GetText(), "(durasi 00:13:37)");
}

}  // namespace
}  // namespace wabah::flow
