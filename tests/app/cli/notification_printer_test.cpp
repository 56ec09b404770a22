/*
 * Pins the exact JSON text that server messages turn into, so a changed field name, field order or
 * number format fails here. A table pairs messages with their lines, and a second test takes text
 * with an invalid byte or a line break.
 */
#include "app/cli/notification_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wabah::cli {
namespace {

TEST(NotificationPrinterTest, EachNotificationIsOneJsonLineWithItsFieldsInOrder) {
  // Shared by the joined row and the changed options row. The joined line prints none of these
  // values.
  net::RoomOptions options;
  options.maxPlayers = 4;
  options.open = false;
  options.playerTtlMs = 60000;
  options.properties = {{"title", "Ana's \"room\""}};

  struct Case {
    net::ServerMessage message;
    std::string line;
  };
  // The first number of an action, object or scene message, such as the 9 of the first action,
  // does not appear in its line. Options left unset are omitted from the props line. 0.1f must
  // print as 0.1, not with the extra digits it gets when widened to double. A failed random join
  // and a failed rejoin share one event name and differ by code.
  const std::vector<Case> cases = {
      {net::Welcome{"eu"}, R"({"event":"connected","region":"eu"})"},
      {net::Joined{{"R", options, 1, {{1, "Ana", true}, {3, "Budi", false}}}, 3, true},
       R"({"event":"joined","room":"R","actor":3,"master":1,"players":[{"actor":1,"nick":"Ana","active":true},)"
       R"({"actor":3,"nick":"Budi","active":false}],"rejoined":true})"},
      {net::ActionDelivered{9, 2, 7, "RPC_X", {1, std::string("a \"b\" \\ \n"), -5}, false},
       R"({"event":"action","from":2,"view":7,"name":"RPC_X","args":[1,"a \"b\" \\ \n",-5],"replayed":false})"},
      {net::ActionDelivered{10, 1, 0, "RPC_Y", {}, true},
       R"({"event":"action","from":1,"view":0,"name":"RPC_Y","args":[],"replayed":true})"},
      {net::ObjectCreated{3, 2, 2097153, "Prefabs/Master", 0.1f, -2.f, 1e-3f, true},
       R"({"event":"object","from":2,"view":2097153,"path":"Prefabs/Master","x":0.1,"y":-2.0,"z":0.001,"replayed":true})"},
      {net::SceneSwitched{4, 1, 2, true}, R"({"event":"scene","index":2,"replayed":true})"},
      {net::RoomOptionsChanged{.open = false, .playerTtlMs = 60000, .properties = options.properties},
       R"({"event":"props","open":false,"playerTtl":60000,"properties":{"title":"Ana's \"room\""}})"},
      {net::PlayerEntered{{3, "Budi", true}, true},
       R"({"event":"entered","actor":3,"nick":"Budi","returned":true})"},
      {net::PlayerLeft{3, true}, R"({"event":"left","actor":3,"inactive":true})"},
      {net::OperationFailed{net::Operation::JoinRandom, net::ErrorCode::NoRandomRoom, "none"},
       R"({"event":"joinFailed","code":24,"message":"none"})"},
      {net::OperationFailed{net::Operation::Rejoin, net::ErrorCode::NoSeatToRejoin, "no seat"},
       R"({"event":"joinFailed","code":25,"message":"no seat"})"},
      {net::OperationFailed{net::Operation::Create, net::ErrorCode::RoomNameTaken, "taken"},
       R"({"event":"createFailed","code":20,"message":"taken"})"},
      {net::Refused{net::ErrorCode::RateLimited, "slow down"},
       R"({"event":"refused","code":6,"reason":"slow down"})"},
      {net::ObjectsDestroyed{5, 2}, R"({"event":"objectsDestroyed","owner":2})"},
      {net::LeftRoom{}, R"({"event":"leftRoom"})"},
      {net::Pong{1'000'000}, R"({"event":"pong","rtt_ms":1.5})"},
  };
  // The second argument is a time in microseconds: 1,001,500 less the pong's 1,000,000 is 1,500,
  // printed as 1.5 milliseconds.
  for (const auto& c : cases) EXPECT_EQ(NotificationLine(c.message, 1'001'500), c.line);
}

TEST(NotificationPrinterTest, TextThatIsNotUtf8StillPrintsAsOneLine) {
  // The literal is split because a hex escape takes in all hex digits that follow it, and the d
  // would become part of it.
  const std::string line = NotificationLine(net::NicknameChanged{2,
                                                                 "Bu\xff"
                                                                 "di"},
                                            0);
  // The byte FF cannot occur in UTF-8. It is replaced by EF BF BD, the encoding of U+FFFD, and the
  // letters around it stay.
  EXPECT_EQ(line,
            "{\"event\":\"nick\",\"actor\":2,\"nick\":\"Bu\xEF\xBF\xBD"
            "di\"}");
  // A raw line break in the reason would split the output into two lines, so it must come out
  // escaped.
  EXPECT_EQ(DisconnectedLine("closed by the server: bye\n"),
            R"({"event":"disconnected","reason":"closed by the server: bye\n"})");
}

}  // namespace
}  // namespace wabah::cli
