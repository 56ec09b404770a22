// The roster on one peer: what it builds from the room controller's role order and names, its
// label toggles, its own next-turn control, and the bounds it keeps against the counts it is given.

#include "players/player_all.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "flow/game_table_scene.h"
#include "platform/app.h"
#include "platform/button.h"
#include "platform/image.h"
#include "platform/text.h"
#include "rooms/room_controller.h"

namespace wabah::players {
namespace {

using tabletest::ActiveIndicator;
using tabletest::Card;
using tabletest::Indicator;
using Lines = std::vector<std::string>;

const std::vector<int> kRoles{3, 0, 6, 1, 5, 2, 4};

// One peer at the start of the game scene, as the room controller leaves it: the room master's
// role order, the names of a room master and three role players, and the peer's own count.
struct RosterPeer {
  explicit RosterPeer(bool roomMaster, int playersUsedForStart) {
    auto& controller = app->GetScene().CreateObject("RoomController").AddComponent<rooms::RoomController>();
    controller.roles = kRoles;
    controller.allNamePlayerInRoom = {"Ana", "Budi", "Citra", "Dewi"};
    controller.isRoomMaster = roomMaster;
    controller.playersInRoomUsedForStart = playersUsedForStart;
    tabletest::BuildTable(*app);
    app->Frame(0);
    table.emplace(*app);
  }

  std::unique_ptr<platform::App> app = std::make_unique<platform::App>(1);
  std::optional<tabletest::Table> table;

  bool Shown(const std::string& name) { return app->GetScene().Find(name) != nullptr; }
  void Press(const std::string& name) {
    platform::SceneObject* object = app->GetScene().Find(name);
    ASSERT_NE(object, nullptr) << name << " is not shown";
    EXPECT_TRUE(object->GetComponent<platform::Button>()->Click()) << name;
  }
  Lines Log() { return app->GetLog().Lines(); }
};

// The room master's count leaves itself out and a role player's does not: both peers see R = 3.
TEST(PlayerAllTest, EveryPeerShowsOneIndicatorLabelAndChooseButtonPerRolePlayerTheFirstActive) {
  for (const auto& [roomMaster, count] : {std::pair{true, 3}, std::pair{false, 4}}) {
    SCOPED_TRACE(roomMaster ? "room master" : "role player");
    RosterPeer peer(roomMaster, count);
    PlayerAll& roster = peer.table->roster;
    EXPECT_EQ(roster.howManyPlayer, 3);
    EXPECT_EQ(peer.table->IndicatorPictures(3), (Lines{ActiveIndicator(3), Indicator(0), Indicator(6)}));
    EXPECT_EQ(peer.table->RosterLabels(3), (Lines{"P1 Role3", "P2 Role0", "P3 Role6"}));
    EXPECT_EQ(peer.table->ChooseLabels(3), (Lines{"P1 Role3", "P2 Role0", "P3 Role6"}));
    for (int k = 0; k < tabletest::kSeats; ++k) {
      const bool present = k < 3;
      const auto seat = static_cast<size_t>(k);
      SCOPED_TRACE(k);
      EXPECT_EQ(roster.playerNumberUI[seat]->Object().IsActive(), present);
      EXPECT_EQ(roster.playerChooseUI[seat]->Object().IsActive(), present);
      EXPECT_EQ(roster.playerButtonOfflineGiveCardUI[seat]->Object().IsActive(), present);
      EXPECT_EQ(roster.playerNumberUI[seat]->GetComponent<platform::Button>()->Interactable(), present);
      EXPECT_EQ(roster.playerNumberUI[seat]->GetColor() == platform::Color::White(), present);
      EXPECT_EQ(roster.playerChooseUI[seat]->GetColor() == platform::Color::White(), present);
    }
    const Lines supply{roster.yellowCube->GetText(), roster.blackCube->GetText(), roster.blueCube->GetText(),
                       roster.redCube->GetText(),    roster.rail->GetText(),      roster.waterToken->GetText()};
    EXPECT_EQ(supply, (Lines{"24", "23", "22", "21", "5", "12"}));
  }
}

// The nickname of turn index k is entry k + 1 of the names: entry 0 is the room master's.
TEST(PlayerAllTest, TheLabelTogglesSwitchBetweenNicknamesAndRoleNamesAndShowTheOppositeToggle) {
  struct Case {
    const char* panel;  // opened first, when the toggles sit on it
    const char* toNick;
    const char* toRole;
    Lines (tabletest::Table::*labels)(int) const;
  };
  const Case cases[]{{nullptr, "RoleToNickToggle", "NickToRoleToggle", &tabletest::Table::RosterLabels},
                     {"ChoosePanel", "RoleToNickToggleChoose", "NickToRoleToggleChoose",
                      &tabletest::Table::ChooseLabels}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toNick);
    RosterPeer peer(false, 4);
    tabletest::Table& table = *peer.table;
    if (c.panel) table.roster._OnOpenChoosePlayerTurn();
    const Lines roleLabels = (table.*c.labels)(3);
    const Lines otherLabels =
        c.panel ? table.RosterLabels(3) : table.ChooseLabels(3);  // the other set must not follow

    peer.Press(c.toNick);
    EXPECT_EQ((table.*c.labels)(3), (Lines{"P1 Budi", "P2 Citra", "P3 Dewi"}));
    EXPECT_FALSE(peer.Shown(c.toNick));
    EXPECT_TRUE(peer.Shown(c.toRole));
    EXPECT_EQ(c.panel ? table.RosterLabels(3) : table.ChooseLabels(3), otherLabels);

    peer.Press(c.toRole);
    EXPECT_EQ((table.*c.labels)(3), roleLabels);
    EXPECT_TRUE(peer.Shown(c.toNick));
    EXPECT_FALSE(peer.Shown(c.toRole));
  }
}

// Leaving play destroys the room controller before the game scene goes: the roster's names must
// not go with it.
TEST(PlayerAllTest, TheNicknamesOutliveTheRoomController) {
  RosterPeer peer(false, 4);
  rooms::RoomController::room(*peer.app)->Object().Destroy();
  peer.app->Frame(0);
  ASSERT_EQ(rooms::RoomController::room(*peer.app), nullptr);
  peer.Press("RoleToNickToggle");
  EXPECT_EQ(peer.table->RosterLabels(3), (Lines{"P1 Budi", "P2 Citra", "P3 Dewi"}));
}

TEST(PlayerAllTest, TheNextTurnControlStepsThroughItsRolesAndWrapsFromTheLastToTheFirst) {
  RosterPeer peer(true, 3);
  PlayerAll& roster = peer.table->roster;
  ASSERT_EQ(roster.currentlyPlaying, (std::vector<int>{4, 1, 6}));
  struct Step {
    int idxTurn;
    int playerTurn;
    Lines indicators;
  };
  const Step steps[]{
      {1, 1, {Indicator(4), ActiveIndicator(1), Indicator(6)}},
      {2, 6, {Indicator(4), Indicator(1), ActiveIndicator(6)}},
      {0, 4, {ActiveIndicator(4), Indicator(1), Indicator(6)}},
  };
  for (const Step& step : steps) {
    roster._OnButtonNextTurn();
    SCOPED_TRACE(step.idxTurn);
    EXPECT_EQ(roster.idxTurn, step.idxTurn);
    EXPECT_EQ(roster.playerTurn, step.playerTurn);
    EXPECT_EQ(peer.table->IndicatorPictures(3), step.indicators);
    EXPECT_EQ(roster.roleCard->Picture(), Card(step.playerTurn));
    EXPECT_EQ(roster.showRoleCard->Picture(), Card(step.playerTurn));
  }
}

// A count beyond the seats the scene has (or the role order's length) must not read past them.
TEST(PlayerAllTest, MoreRolePlayersThanSeatsFillsTheSeatsThereAreAndSaysSoOnce) {
  RosterPeer peer(true, 9);
  EXPECT_EQ(peer.table->roster.howManyPlayer, 9);
  EXPECT_EQ(peer.table->RosterLabels(tabletest::kSeats),
            (Lines{"P1 Role3", "P2 Role0", "P3 Role6", "P4 Role1", "P5 Role5", "P6 Role2"}));
  Lines said;
  for (const auto& line : peer.Log()) {
    if (line.rfind("PlayerAll:", 0) == 0) said.push_back(line);
  }
  EXPECT_EQ(said, (Lines{"PlayerAll: 9 role players, but the roster shows 6"}));
  peer.Press("RoleToNickToggle");
  EXPECT_EQ(peer.table->RosterLabels(4), (Lines{"P1 Budi", "P2 Citra", "P3 Dewi", "P4 Role1"}));
}

}  // namespace
}  // namespace wabah::players
