#include "server/core/local_room_directory.h"

#include <gtest/gtest.h>

namespace wabah::server {
namespace {

TEST(LocalRoomDirectory, ANameBelongsToOneShardUntilReleased) {
  LocalRoomDirectory directory;
  EXPECT_TRUE(directory.Reserve("north", 2));
  EXPECT_FALSE(directory.Reserve("north", 0));
  EXPECT_EQ(directory.Find("north"), std::optional<ShardIndex>(2));
  EXPECT_EQ(directory.Find("south"), std::nullopt);
  directory.Release("north");
  EXPECT_EQ(directory.Find("north"), std::nullopt);
  EXPECT_TRUE(directory.Reserve("north", 0));
}

TEST(LocalRoomDirectory, ARandomPickLandsOnAShardInProportionToItsJoinableRooms) {
  LocalRoomDirectory directory;
  EXPECT_EQ(directory.PickShardWithJoinableRoom(0), std::nullopt);
  for (const auto& [name, shard] : {std::pair{"a", 0u}, {"b", 1u}, {"c", 1u}, {"d", 2u}})
    directory.Reserve(name, shard);
  EXPECT_EQ(directory.PickShardWithJoinableRoom(0), std::nullopt) << "reserved rooms start unjoinable";

  for (const char* name : {"a", "b", "c"}) directory.SetJoinable(name, true);
  directory.SetJoinable("b", true);  // repeated: counted once
  std::vector<ShardIndex> picks;
  for (uint64_t value = 0; value < 6; ++value) picks.push_back(*directory.PickShardWithJoinableRoom(value));
  EXPECT_EQ(picks, (std::vector<ShardIndex>{0, 1, 1, 0, 1, 1}));

  directory.SetJoinable("a", false);
  directory.Release("b");
  for (uint64_t value = 0; value < 4; ++value) EXPECT_EQ(directory.PickShardWithJoinableRoom(value), 1u);
  directory.Release("c");
  EXPECT_EQ(directory.PickShardWithJoinableRoom(0), std::nullopt);
}

}  // namespace
}  // namespace wabah::server
