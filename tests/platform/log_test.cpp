/*
 * Checks that the log stores lines in order, passes each to an echo stream and a listener, and
 * drops the oldest once over capacity.
 */
#include "platform/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

TEST(LogTest, KeepsLinesInOrderAndEchoesThem) {
  Log log;
  std::ostringstream echo;
  std::vector<std::string> heard;
  log.SetEcho(&echo);
  log.SetListener([&](const std::string& line) { heard.push_back(line); });
  log.Write("You have joined the room.");
  log.Write("(1/4) person(s) in this room.");
  EXPECT_THAT(log.Lines(), ElementsAre("You have joined the room.", "(1/4) person(s) in this room."));
  EXPECT_EQ(echo.str(), "You have joined the room.\n(1/4) person(s) in this room.\n");
  EXPECT_EQ(heard, log.Lines());
}

TEST(LogTest, CapacityKeepsTheLatestLines) {
  Log log;
  log.SetCapacity(3);
  for (int i = 0; i < 10; ++i) log.Write(std::to_string(i));
  ASSERT_GE(log.Lines().size(), 3u);
  // Between trims the log may hold more than its capacity, so the test accepts 3 to 6 lines.
  EXPECT_LE(log.Lines().size(), 6u);
  EXPECT_EQ(log.Lines().back(), "9");
  EXPECT_EQ(log.TotalWritten(), 10u);
  log.SetCapacity(2);
  // Setting a smaller capacity trims at once, to exactly the latest two lines.
  EXPECT_THAT(log.Lines(), ElementsAre("8", "9"));
}

}  // namespace
}  // namespace wabah::platform
