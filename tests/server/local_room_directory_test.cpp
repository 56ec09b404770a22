/*
 * Exercises the table that maps room names to shards: reserving and releasing names, the shared
 * room limit, and picking a shard by its joinable rooms. The random value is passed in, so each
 * pick can be worked out by hand.
 */
#include "server/core/local_room_directory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace wabah::server {
namespace {

constexpr size_t kNoLimit = SIZE_MAX;

TEST(LocalRoomDirectory, ANameBelongsToOneShardUntilReleased) {
  LocalRoomDirectory directory;
  EXPECT_EQ(directory.Reserve("north", 2, kNoLimit), ReserveResult::Reserved);
  EXPECT_EQ(directory.Reserve("north", 0, kNoLimit), ReserveResult::NameTaken);
  EXPECT_EQ(directory.Find("north"), std::optional<ShardIndex>(2));
  EXPECT_EQ(directory.Find("south"), std::nullopt);
  directory.Release("north");
  EXPECT_EQ(directory.Find("north"), std::nullopt);
  EXPECT_EQ(directory.Reserve("north", 0, kNoLimit), ReserveResult::Reserved);
}

TEST(LocalRoomDirectory, TheRoomLimitCountsTheRoomsOfEveryShard) {
  LocalRoomDirectory directory;
  EXPECT_EQ(directory.Reserve("a", 0, 3), ReserveResult::Reserved);
  EXPECT_EQ(directory.Reserve("b", 1, 3), ReserveResult::Reserved);
  EXPECT_EQ(directory.Reserve("c", 2, 3), ReserveResult::Reserved);
  // Shard 3 holds no room yet and is refused too, since the limit is not per shard.
  for (ShardIndex shard : {0u, 1u, 2u, 3u}) EXPECT_EQ(directory.Reserve("d", shard, 3), ReserveResult::Full);
  EXPECT_EQ(directory.Find("d"), std::nullopt);
  directory.Release("b");
  // A refused name uses up no place: two rooms remain, so "d" below still fits as the third.
  EXPECT_EQ(directory.Reserve("a", 3, 3), ReserveResult::NameTaken);
  EXPECT_EQ(directory.Reserve("d", 3, 3), ReserveResult::Reserved);
}

TEST(LocalRoomDirectory, ARandomPickLandsOnAShardInProportionToItsJoinableRooms) {
  LocalRoomDirectory directory;
  EXPECT_EQ(directory.PickShardWithJoinableRoom(0), std::nullopt);
  for (const auto& [name, shard] : {std::pair{"a", 0u}, {"b", 1u}, {"c", 1u}, {"d", 2u}})
    directory.Reserve(name, shard, kNoLimit);
  EXPECT_EQ(directory.PickShardWithJoinableRoom(0), std::nullopt) << "reserved rooms start unjoinable";

  for (const char* name : {"a", "b", "c"}) directory.SetJoinable(name, true);
  directory.SetJoinable("b", true);  // repeated: counted once
  std::vector<ShardIndex> picks;
  // Three rooms are joinable, one on shard 0 and two on shard 1. The value counts modulo 3: 0 and
  // 3 land on shard 0, the others on shard 1.
  for (uint64_t value = 0; value < 6; ++value) picks.push_back(*directory.PickShardWithJoinableRoom(value));
  EXPECT_EQ(picks, (std::vector<ShardIndex>{0, 1, 1, 0, 1, 1}));

  directory.SetJoinable("a", false);
  // Releasing a joinable room must also take it out of the count, or "b" would still weigh here.
  directory.Release("b");
  for (uint64_t value = 0; value < 4; ++value) EXPECT_EQ(directory.PickShardWithJoinableRoom(value), 1u);
  directory.Release("c");
  EXPECT_EQ(directory.PickShardWithJoinableRoom(0), std::nullopt);
}

}  // namespace
}  // namespace wabah::server
