// The game manager on one peer: the greeting, the clock and its pause, turns passed and chosen,
// the turn view and the music by turn, and the hand containers. The handlers are called as an
// arriving action calls them; the room-wide sends are covered by the multi-peer tests.

#include "flow/game_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>

#include "audio/sound_catalog.h"
#include "flow/game_table_scene.h"
#include "platform/app.h"
#include "platform/image.h"
#include "platform/text.h"
#include "players/player_attributes.h"
#include "rooms/room_controller.h"

namespace wabah::flow {
namespace {

using tabletest::ActiveIndicator;
using tabletest::Card;
using tabletest::Indicator;
using Lines = std::vector<std::string>;

const std::vector<int> kRoles{3, 0, 6, 1, 5, 2, 4};
const audio::SoundCatalog kClips;

enum class Seat { RoomMaster, RolePlayer };
enum class PawnArrives { WithTheScene, Later };

// One peer of a room with a room master and three role players, in the game scene. A role
// player's peer has its pawn record (turn index `turn`, role kRoles[turn]) as the local one,
// registered with the scene (delayStart off) or after it has started (delayStart on).
struct TurnPeer {
  explicit TurnPeer(Seat seat, int turn = 1, PawnArrives arrives = PawnArrives::WithTheScene) {
    auto& controller = app->GetScene().CreateObject("RoomController").AddComponent<rooms::RoomController>();
    controller.roles = kRoles;
    controller.allNamePlayerInRoom = {"Ana", "Budi", "Citra", "Dewi"};
    controller.isRoomMaster = seat == Seat::RoomMaster;
    controller.playersInRoomUsedForStart = seat == Seat::RoomMaster ? 3 : 4;
    tabletest::BuildTable(*app);
    table.emplace(*app);
    if (seat == Seat::RolePlayer) {
      pawn = &app->GetScene().CreateObject("Pawn").AddComponent<players::PlayerAttributes>(kRoles[turn]);
      pawn->numberInRoom = turn;
      if (arrives == PawnArrives::WithTheScene) gm().patt = pawn;
    }
    app->Frame(0);
  }

  // What the local pawn record does when it wires itself in.
  void RegisterPawn() {
    gm().patt = pawn;
    gm().LocalPawnRegistered();
  }

  std::unique_ptr<platform::App> app = std::make_unique<platform::App>(1);
  std::optional<tabletest::Table> table;
  players::PlayerAttributes* pawn = nullptr;

  GameManager& gm() { return table->manager; }
  bool Shown(platform::SceneObject* object) { return table->Shown(object); }
  const std::string& Music() { return app->GetMusicPlayer().Clip(); }
  size_t LogSize() { return app->GetLog().Lines().size(); }
  Lines LogFrom(size_t first) {
    const auto& lines = app->GetLog().Lines();
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
  }
};

TEST(GameManagerTest, TheRoomMasterIsAskedToStartAndARolePlayerSeesItsRoleCardAndWaits) {
  TurnPeer master(Seat::RoomMaster);
  EXPECT_EQ(master.gm().welcomeText->GetText(), "Kamu adalah Pangarsa, Tekan tombol 'Play' untuk memulai permainan");
  EXPECT_FALSE(master.Shown(master.gm().buttonEnd));
  EXPECT_FALSE(master.Shown(master.gm().disablerMove));

  TurnPeer budi(Seat::RolePlayer, 1);  // role kRoles[1] = 0
  EXPECT_EQ(budi.gm().welcomeText->GetText(),
            "Halo kamu adalah Role0, Mohon tunggu sebentar hingga Pangarsa mengizinkan kamu untuk masuk.");
  EXPECT_EQ(budi.gm().roleStart->Picture(), Card(0));
  EXPECT_EQ(budi.table->roster.roleCard->Picture(), Card(0));
  EXPECT_EQ(budi.table->roster.showRoleCard->Picture(), Card(0));
  EXPECT_TRUE(budi.Shown(budi.gm().buttonEnd));
  EXPECT_FALSE(budi.Shown(budi.gm().buttonNext));
  EXPECT_TRUE(budi.Shown(budi.gm().disablerMove));

  for (TurnPeer* peer : {&master, &budi}) {
    EXPECT_EQ(peer->gm().cardChangeRole->Picture(), Card(kRoles[0]));
    const platform::AudioPlayer& music = peer->app->GetMusicPlayer();
    EXPECT_EQ(music.Clip(), kClips.mainMusic);
    EXPECT_TRUE(music.Loop());
    EXPECT_TRUE(music.IsPlaying());
  }
}

// Only the room master may end the setup: its start control is shown on its peer alone, and once
// the setup has ended it is gone on every peer, with the greeting that asked to press it or wait.
TEST(GameManagerTest, ThePlayControlIsTheRoomMastersAloneAndGoesWithTheGreetingWhenTheSetupEnds) {
  TurnPeer master(Seat::RoomMaster);
  TurnPeer budi(Seat::RolePlayer, 1);
  EXPECT_TRUE(master.Shown(master.gm().buttonPlay));
  EXPECT_FALSE(budi.Shown(budi.gm().buttonPlay));
  for (TurnPeer* peer : {&master, &budi}) {
    EXPECT_TRUE(peer->Shown(&peer->gm().welcomeText->Object()));
    peer->gm().RPC_EndSetup();
    EXPECT_FALSE(peer->Shown(peer->gm().buttonPlay));
    EXPECT_FALSE(peer->Shown(&peer->gm().welcomeText->Object()));
  }
}

// A peer that returns after the setup has ended gets "RPC_EndSetup" replayed, possibly before its
// game manager has started: the greeting must not bring the start control back.
TEST(GameManagerTest, ASetupEndedBeforeTheStartKeepsThePlayControlAndTheGreetingHidden) {
  platform::App app(1);
  auto& controller = app.GetScene().CreateObject("RoomController").AddComponent<rooms::RoomController>();
  controller.roles = kRoles;
  controller.isRoomMaster = true;
  controller.playersInRoomUsedForStart = 3;
  tabletest::BuildTable(app);
  tabletest::Table table(app);
  table.manager.RPC_EndSetup();
  app.Frame(0);
  EXPECT_TRUE(table.manager.startClock);
  EXPECT_FALSE(table.Shown(table.manager.buttonPlay));
  EXPECT_FALSE(table.Shown(&table.manager.welcomeText->Object()));
}

// With delayStart on the pawn is created after the scene has started; the greeting needs its role.
TEST(GameManagerTest, ARolePlayersGreetingWaitsForAPawnThatComesAfterTheStart) {
  TurnPeer dewi(Seat::RolePlayer, 0, PawnArrives::Later);  // turn 0, role 3: its own turn
  EXPECT_EQ(dewi.gm().welcomeText->GetText(), "");
  EXPECT_FALSE(dewi.Shown(dewi.gm().buttonNext));
  EXPECT_TRUE(dewi.Shown(dewi.gm().disablerMove));

  dewi.RegisterPawn();
  EXPECT_EQ(dewi.gm().welcomeText->GetText(),
            "Halo kamu adalah Role3, Mohon tunggu sebentar hingga Pangarsa mengizinkan kamu untuk masuk.");
  EXPECT_EQ(dewi.gm().roleStart->Picture(), Card(3));
  EXPECT_TRUE(dewi.Shown(dewi.gm().buttonNext));
  EXPECT_FALSE(dewi.Shown(dewi.gm().disablerMove));
}

TEST(GameManagerTest, TheClockTextIsHoursMinutesAndSecondsOfTwoDigitsAtLeast) {
  const std::pair<float, const char*> cases[]{
      {0.0f, "00:00:00"},    {59.9f, "00:00:59"},     {60.0f, "00:01:00"},         {3600.0f, "01:00:00"},
      {3725.4f, "01:02:05"}, {86399.0f, "23:59:59"}, {360000.0f, "100:00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(GameManager::TimeString(seconds), text) << seconds;
}

TEST(GameManagerTest, TheClockRunsFromTheEndOfSetupFreezesOnPauseAndGoesOnFromThereOnResume) {
  TurnPeer peer(Seat::RolePlayer);
  GameManager& gm = peer.gm();
  peer.app->Frame(100.0f);
  EXPECT_EQ(gm.timeText->GetText(), "");  // not refreshed before the setup ends
  EXPECT_FALSE(gm.startClock);

  gm.RPC_EndSetup();
  EXPECT_TRUE(gm.isAlreadyEndSetup);
  EXPECT_FALSE(peer.Shown(gm.buttonEnd));
  peer.app->Frame(3725.4f);
  EXPECT_EQ(gm.timeText->GetText(), "01:02:05");

  gm.RPC_StopClock();
  peer.app->Frame(600.0f);
  EXPECT_EQ(gm.timeText->GetText(), "01:02:05");
  EXPECT_TRUE(peer.Shown(gm.pauseScreen));
  EXPECT_TRUE(peer.Shown(gm.playButton));
  EXPECT_FALSE(peer.Shown(gm.pauseButton));

  gm.RPC_StopClock();
  EXPECT_FALSE(peer.Shown(gm.pauseScreen));
  EXPECT_FALSE(peer.Shown(gm.playButton));
  EXPECT_TRUE(peer.Shown(gm.pauseButton));
  peer.app->Frame(55.0f);
  EXPECT_EQ(gm.timeText->GetText(), "01:03:00");
}

TEST(GameManagerTest, EndsOfTurnGoOneTwoZeroOnBothKindsOfPeerWithTheIndicatorsAndCardOfTheTurn) {
  for (Seat seat : {Seat::RoomMaster, Seat::RolePlayer}) {
    SCOPED_TRACE(seat == Seat::RoomMaster ? "room master" : "role player");
    TurnPeer peer(seat);
    std::vector<int> turns;
    for (int i = 0; i < 4; ++i) {
      peer.gm().RPC_EndTurn();
      const int turn = peer.gm().currentPlayerTurn;
      turns.push_back(turn);
      Lines expected;
      for (int k = 0; k < tabletest::kSeats; ++k) {
        expected.push_back(k == turn ? ActiveIndicator(kRoles[k]) : Indicator(kRoles[k]));
      }
      EXPECT_EQ(peer.table->IndicatorPictures(tabletest::kSeats), expected);
      EXPECT_EQ(peer.gm().cardChangeRole->Picture(), Card(kRoles[turn]));
    }
    EXPECT_EQ(turns, (std::vector<int>{1, 2, 0, 1}));
    const auto& effects = peer.app->GetEffectsPlayer().History();
    EXPECT_EQ(std::count_if(effects.begin(), effects.end(), [](auto& e) { return e.clip == kClips.endTurn; }), 4);
  }
}

// Budi holds turn index 1.
TEST(GameManagerTest, ARolePlayerMayActAndHearsItsOwnMusicExactlyDuringItsOwnTurn) {
  TurnPeer budi(Seat::RolePlayer, 1);
  TurnPeer master(Seat::RoomMaster);
  GameManager& gm = budi.gm();
  struct Step {
    int turn;
    bool mine;
  };
  for (const Step& step : {Step{1, true}, Step{2, false}, Step{0, false}, Step{1, true}}) {
    gm.RPC_EndTurn();
    master.gm().RPC_EndTurn();
    ASSERT_EQ(gm.currentPlayerTurn, step.turn);
    EXPECT_EQ(budi.Shown(gm.buttonNext), step.mine) << step.turn;
    EXPECT_EQ(budi.Shown(gm.disablerMove), !step.mine) << step.turn;
    EXPECT_EQ(budi.Music(), step.mine ? kClips.moveWait : kClips.mainMusic) << step.turn;
    EXPECT_TRUE(budi.app->GetMusicPlayer().IsPlaying());
    EXPECT_TRUE(budi.app->GetMusicPlayer().Loop());
    EXPECT_FALSE(master.Shown(master.gm().disablerMove));
    EXPECT_EQ(master.Music(), kClips.mainMusic);
  }
  // The room master's music was started once and never switched.
  const auto& masterMusic = master.app->GetMusicPlayer().History();
  EXPECT_EQ(masterMusic.size(), 1u);
}

TEST(GameManagerTest, TheNextButtonAppearsOnEveryPeerOnceTheWaitAfterAnEndOfTurnIsOver) {
  TurnPeer budi(Seat::RolePlayer, 1);
  TurnPeer master(Seat::RoomMaster);
  for (TurnPeer* peer : {&budi, &master}) {
    // The turn passes from Budi to turn index 2; the room master's peer never hides the button
    // itself, so it starts hidden there.
    peer->gm().currentPlayerTurn = 1;
    peer->gm().buttonNext->SetActive(false);
    peer->gm().RPC_EndTurn();
    EXPECT_FALSE(peer->Shown(peer->gm().buttonNext));
    peer->app->Frame(2.9f);
    EXPECT_FALSE(peer->Shown(peer->gm().buttonNext));
    peer->app->Frame(0.2f);
    EXPECT_TRUE(peer->Shown(peer->gm().buttonNext));
    EXPECT_EQ(peer->gm().waitTime, 0.0f);
  }
}

TEST(GameManagerTest, ChoosingATurnGivesItToThatRolePlayerWithoutEffectOrWait) {
  TurnPeer budi(Seat::RolePlayer, 1);
  GameManager& gm = budi.gm();
  const size_t effects = budi.app->GetEffectsPlayer().History().size();
  gm.RPC_ChooseTurn(1);
  EXPECT_EQ(gm.currentPlayerTurn, 1);
  EXPECT_EQ(gm.cardChangeRole->Picture(), Card(kRoles[1]));
  EXPECT_EQ(budi.table->IndicatorPictures(3), (Lines{Indicator(3), ActiveIndicator(0), Indicator(6)}));
  EXPECT_TRUE(budi.Shown(gm.buttonNext));
  EXPECT_EQ(budi.Music(), kClips.moveWait);
  EXPECT_EQ(gm.waitTime, 0.0f);
  EXPECT_EQ(budi.app->GetEffectsPlayer().History().size(), effects);

  gm.RPC_ChooseTurn(2);
  EXPECT_FALSE(budi.Shown(gm.buttonNext));
  EXPECT_EQ(budi.Music(), kClips.mainMusic);
}

// Three role players: only 0, 1 and 2 name one. Anything else changes nothing and says so once.
TEST(GameManagerTest, AChosenTurnIndexOutsideTheRolePlayersIsIgnoredWithOneLogLine) {
  for (Seat seat : {Seat::RoomMaster, Seat::RolePlayer}) {
    for (int bad : {-1, 3, 6, 7, INT_MAX, INT_MIN}) {
      SCOPED_TRACE(bad);
      TurnPeer peer(seat, 1);
      GameManager& gm = peer.gm();
      gm.RPC_ChooseTurn(2);
      const Lines indicators = peer.table->IndicatorPictures(tabletest::kSeats);
      const std::string card = gm.cardChangeRole->Picture();
      const auto music = peer.app->GetMusicPlayer().History();
      const size_t before = peer.LogSize();

      gm.RPC_ChooseTurn(bad);
      EXPECT_EQ(peer.LogFrom(before), (Lines{"RPC_ChooseTurn: turn index " + std::to_string(bad) +
                                             " is not one of the role players 0 to 2; ignored"}));
      EXPECT_EQ(gm.currentPlayerTurn, 2);
      EXPECT_EQ(peer.table->IndicatorPictures(tabletest::kSeats), indicators);
      EXPECT_EQ(gm.cardChangeRole->Picture(), card);
      EXPECT_EQ(peer.app->GetMusicPlayer().History(), music);
    }
  }
}

TEST(GameManagerTest, ChooseQuantityKeepsTheFirstHandsAndHidesAndDropsTheRest) {
  struct Case {
    int quantity;
    size_t kept;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{6, 6}, Case{9, 6}}) {
    SCOPED_TRACE(c.quantity);
    TurnPeer peer(Seat::RoomMaster);
    GameManager& gm = peer.gm();
    const std::vector<platform::SceneObject*> hands = gm.PlayerHand;
    gm.ChooseQuantity(c.quantity);
    EXPECT_EQ(gm.playerSum, c.quantity);
    EXPECT_EQ(gm.PlayerHand, std::vector<platform::SceneObject*>(hands.begin(), hands.begin() + c.kept));
    for (size_t i = 0; i < hands.size(); ++i) EXPECT_EQ(hands[i]->IsActive(), i < c.kept) << i;
  }
}

TEST(GameManagerTest, ANegativeQuantityChangesNoHands) {
  TurnPeer peer(Seat::RoomMaster);
  GameManager& gm = peer.gm();
  gm.ChooseQuantity(2);
  const size_t before = peer.LogSize();
  gm.ChooseQuantity(-1);
  EXPECT_EQ(peer.LogFrom(before), (Lines{"ChooseQuantity: -1 hands; ignored"}));
  EXPECT_EQ(gm.playerSum, 2);
  EXPECT_EQ(gm.PlayerHand.size(), 2u);
}

TEST(GameManagerTest, HandRotationDealsToEachHandInTurnAndStartsOverAtTheSecond) {
  TurnPeer peer(Seat::RoomMaster);
  GameManager& gm = peer.gm();
  const std::vector<platform::SceneObject*> hands = gm.PlayerHand;
  gm.ChooseQuantity(3);
  std::vector<platform::SceneObject*> dealt;
  std::vector<int> turns;
  for (int i = 0; i < 5; ++i) {
    dealt.push_back(gm.GiveCurrentHand());
    turns.push_back(gm.currentPlayerTurn);
  }
  EXPECT_EQ(dealt, (std::vector<platform::SceneObject*>{hands[0], hands[1], hands[2], hands[0], hands[1]}));
  EXPECT_EQ(turns, (std::vector<int>{1, 2, 3, 1, 2}));
}

// More hands in play than the scene has containers: no card may go to a hand that is not there.
TEST(GameManagerTest, HandRotationPastTheLastContainerGivesNoHand) {
  TurnPeer peer(Seat::RoomMaster);
  GameManager& gm = peer.gm();
  gm.ChooseQuantity(8);
  gm.currentPlayerTurn = 6;
  const size_t before = peer.LogSize();
  EXPECT_EQ(gm.GiveCurrentHand(), nullptr);
  EXPECT_EQ(peer.LogFrom(before), (Lines{"GiveCurrentHand: there is no hand 6"}));
  EXPECT_EQ(gm.currentPlayerTurn, 6);
}

TEST(GameManagerTest, ShowCardEnlargesThePictureOfTheGivenImage) {
  TurnPeer peer(Seat::RolePlayer);
  platform::Image& card = peer.app->GetScene().CreateObject("SmallCard").AddComponent<platform::Image>("card5");
  peer.gm().ShowCard(&card);
  EXPECT_EQ(peer.table->roster.showRoleCard->Picture(), "card5");
  EXPECT_TRUE(peer.Shown(&peer.table->roster.showRoleCard->Object()));
}

TEST(GameManagerTest, ASecondGameManagerRemovesItself) {
  TurnPeer peer(Seat::RoomMaster);
  GameManager& first = peer.gm();
  platform::SceneObject& second = peer.app->GetScene().CreateObject("GameManager2");
  second.AddComponent<GameManager>();
  peer.app->Frame(0);
  // The frame has freed the object: look it up by name instead of touching it.
  EXPECT_EQ(peer.app->GetScene().Find("GameManager2"), nullptr);
  EXPECT_EQ(peer.app->GetScene().FindObjectsOfType<GameManager>(), std::vector<GameManager*>{&first});
  EXPECT_EQ(GameManager::instance(*peer.app), &first);
}

}  // namespace
}  // namespace wabah::flow
