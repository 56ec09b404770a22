/*
 * Sends awkward messages through a spdlog logger into a string stream and parses each line back as
 * JSON, so a real parser judges the escaping.
 */
#include "server/front/json_log_formatter.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace wabah::server {
namespace {

TEST(JsonLogFormatter, EveryLineIsOneJsonObjectWhateverTheMessageHolds) {
  std::ostringstream stream;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream);
  spdlog::logger logger("wabah-server", sink);
  logger.set_formatter(std::make_unique<JsonLogFormatter>());
  const std::vector<std::string> messages = {
      "connection 7 from 127.0.0.1:5000: refused (TextTooLong): nickname of 300 bytes",
      "room \"Ruang \\ Jakarta\"\nsecond line\ttab",
      std::string("control \x01 and \x7f bytes"),
      "Nusantara’s ünïcode",
  };
  // Passed as an argument, the message is not read as a format string, where a brace would be a
  // placeholder.
  for (const auto& message : messages) logger.warn("{}", message);
  logger.flush();

  std::istringstream lines(stream.str());
  std::string line;
  for (const auto& message : messages) {
    // A raw newline let through from the second message would split its object, and parsing the
    // first half would throw.
    ASSERT_TRUE(std::getline(lines, line));
    const auto parsed = nlohmann::json::parse(line);
    EXPECT_EQ(parsed.at("message"), message);
    EXPECT_EQ(parsed.at("level"), "warning");
    EXPECT_EQ(parsed.at("logger"), "wabah-server");
    // An ISO 8601 time in UTC, to the microsecond.
    const std::string time = parsed.at("time");
    // The clock is real, so only the shape is checked: 27 characters ending in Z.
    EXPECT_EQ(time.size(), std::string("2026-12-24T07:10:00.123456Z").size()) << time;
    EXPECT_EQ(time.back(), 'Z');
  }
  EXPECT_FALSE(std::getline(lines, line)) << "one line per message";
}

}  // namespace
}  // namespace wabah::server
