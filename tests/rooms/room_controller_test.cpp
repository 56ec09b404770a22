// The room controller's own rules, on one peer without a room: role templates, the shuffle, order
// propagation and the bounds its handlers keep against what arrives.

#include "rooms/room_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/app.h"
#include "platform/scene.h"

namespace wabah::rooms {
namespace {

using Order = std::vector<int>;

TEST(RoomControllerTest, EachRoleNumberNamesItsPawnTemplateAndAnyOtherNumberTheNurse) {
  const std::vector<std::pair<int, std::string>> cases{
      {0, "Nurse"},       {1, "Politician"}, {2, "Agronomist"}, {3, "RoyalAcademyScientist"},
      {4, "RuralDoctor"}, {5, "RailwayMan"}, {6, "Sailor"},     {7, "Nurse"},
      {-1, "Nurse"},      {1000, "Nurse"},
  };
  for (const auto& [role, name] : cases) EXPECT_EQ(RoomController::GetRoleNameFromNumber(role), name) << role;
}

TEST(RoomControllerTest, TheShuffleKeepsEveryValueAndReordersThem) {
  platform::App app(7);
  Order counting(48);
  std::iota(counting.begin(), counting.end(), 0);
  int reordered = 0;
  for (int round = 0; round < 20; ++round) {
    Order list = counting;
    RoomController::Shuffle(list, app.GetRandom());
    Order sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, counting);
    reordered += list != counting;
  }
  EXPECT_EQ(reordered, 20);
}

// The room master sends its list entry by entry; each arrival moves that value to the end.
TEST(RoomControllerTest, AReceiverEndsInTheRoomMastersOrderWhateverOrderItHeld) {
  const Order master{3, 0, 6, 1, 5, 2, 4};
  for (const Order& start :
       {Order{0, 1, 2, 3, 4, 5, 6}, Order{6, 5, 4, 3, 2, 1, 0}, master, Order{4, 2, 5, 1, 6, 0, 3}}) {
    Order receiver = start;
    for (int value : master) EXPECT_TRUE(RoomController::MoveToEnd(receiver, value));
    EXPECT_EQ(receiver, master);
  }
}

class RoomControllerOnAPeerTest : public ::testing::Test {
 protected:
  platform::App app{1};
  RoomController& controller = app.GetScene().CreateObject("RoomController").AddComponent<RoomController>();

  std::vector<std::string> Log() { return app.GetLog().Lines(); }
};

TEST_F(RoomControllerOnAPeerTest, AnOrderEntryTheListDoesNotHoldIsIgnoredInsteadOfGrowingTheList) {
  const Order roles = controller.roles;
  const Order infection = controller.sortedInfectedCity;
  app.GetLog().Clear();
  controller.RPC_GetRandomizedRoleList(7);
  controller.RPC_GetRandomizedRoleList(-3);
  controller.RPC_GetRandomizedInfectionList(48);
  EXPECT_EQ(controller.roles, roles);
  EXPECT_EQ(controller.sortedInfectedCity, infection);
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "RPC_GetRandomizedRoleList: role 7 is not in the role order; ignored",
                       "RPC_GetRandomizedRoleList: role -3 is not in the role order; ignored",
                       "RPC_GetRandomizedInfectionList: card 48 is not in the infection order; ignored",
                   }));

  controller.RPC_GetRandomizedRoleList(2);
  EXPECT_EQ(controller.roles, (Order{0, 1, 3, 4, 5, 6, 2}));
}

TEST_F(RoomControllerOnAPeerTest, ARolePlayerWhoseTurnIndexHasNoRoleCreatesNoPawn) {
  // Index 0 without being the room master (the room master left the waiting room) gives turn
  // index -1; an index past the role order gives one past its end.
  for (int number : {0, 8, 100}) {
    app.GetLog().Clear();
    controller.myNumberInRoom = number;
    controller.RPC_CreatePlayer();
    EXPECT_FALSE(controller.isAlreadyInGameBefore);
    EXPECT_EQ(Log(), std::vector<std::string>{"RPC_CreatePlayer: turn index " + std::to_string(number - 1) +
                                              " has no entry in the role order; no pawn"});
  }
}

}  // namespace
}  // namespace wabah::rooms
