// wabah-cli against the real wabah-server: two cli processes driven through their standard
// input, their JSON lines read back with a deadline.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "socket/server_process.h"
#include "socket/test_certificate.h"
#include "socket/tool_process.h"

namespace wabah::socket_test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr auto kLineDeadline = 10s;

// One wabah-cli process; its output lines are JSON notifications.
class CliProcess : public ToolProcess {
 public:
  CliProcess(const std::string& url, const std::string& nick, const std::vector<std::string>& more = {})
      : ToolProcess(WABAH_CLI_BINARY, Arguments(url, nick, more)) {}

  // The next output line whose JSON `match` accepts; the lines before it are passed over.
  std::optional<std::string> NextLine(const std::function<bool(const Json&)>& match) {
    return ToolProcess::NextLine(Stream::Output, kLineDeadline, [&](const std::string& line) {
      const Json json = Json::parse(line, nullptr, false);
      EXPECT_FALSE(json.is_discarded()) << "not a JSON line: " << line;
      return !json.is_discarded() && match(json);
    });
  }

  std::optional<std::string> NextEvent(const std::string& event) {
    return NextLine([&](const Json& json) { return json.value("event", "") == event; });
  }

  std::optional<std::string> NextErrorLine() {
    return ToolProcess::NextLine(Stream::Error, kLineDeadline, [](const std::string&) { return true; });
  }

 private:
  static std::vector<std::string> Arguments(const std::string& url, const std::string& nick,
                                            const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"--server", url, "--nick", nick};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
};

Json Parsed(const std::optional<std::string>& line) {
  return line ? Json::parse(*line, nullptr, false) : Json();
}

class WabahCliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Started()) << server.Error(); }

  // Ana creates room R and applies `setupByAna` (room settings), then Budi joins; both have seen
  // the other.
  void OpenRoom(const std::vector<std::string>& setupByAna = {}) {
    ASSERT_TRUE(ana.NextEvent("connected"));
    ana.Command("create R max=4");
    const Json joined = Parsed(ana.NextEvent("joined"));
    ASSERT_EQ(joined.value("actor", 0), 1);
    for (const auto& command : setupByAna) {
      ana.Command(command);
      ASSERT_TRUE(ana.NextEvent("props")) << command;
    }

    ASSERT_TRUE(budi.NextEvent("connected"));
    budi.Command("join R");
    ASSERT_EQ(Parsed(budi.NextEvent("joined")).value("actor", 0), 2);
    ASSERT_TRUE(ana.NextLine([](const Json& j) { return j["event"] == "entered" && j["actor"] == 2; }));
  }

  ServerProcess server{{}};
  CliProcess ana{server.WebSocketUrl(), "Ana"};
  CliProcess budi{server.WebSocketUrl(), "Budi"};
};

TEST_F(WabahCliTest, ActionsArriveAsExactJsonLinesAndOnlyAllViaServerComesBackToTheSender) {
  OpenRoom();
  budi.Command(R"(send 7 RPC_Plain All 1 "a \"b\" \\ c")");
  budi.Command("send 8 RPC_ToMaster Master -3");
  budi.Command(R"(send 9 RPC_Echo AllViaServer "x")");

  // One sender's actions keep their order, so Ana sees all three in turn…
  EXPECT_EQ(
      ana.NextEvent("action").value_or("(no such line)"),
      R"({"event":"action","from":2,"view":7,"name":"RPC_Plain","args":[1,"a \"b\" \\ c"],"replayed":false})");
  EXPECT_EQ(ana.NextEvent("action").value_or("(no such line)"),
            R"({"event":"action","from":2,"view":8,"name":"RPC_ToMaster","args":[-3],"replayed":false})");
  EXPECT_EQ(ana.NextEvent("action").value_or("(no such line)"),
            R"({"event":"action","from":2,"view":9,"name":"RPC_Echo","args":["x"],"replayed":false})");
  // …and the first action Budi hears of is its own AllViaServer one.
  EXPECT_EQ(budi.NextEvent("action").value_or("(no such line)"),
            R"({"event":"action","from":2,"view":9,"name":"RPC_Echo","args":["x"],"replayed":false})");
}

TEST_F(WabahCliTest, AMalformedCommandIsExplainedOnStandardErrorAndSendsNothing) {
  OpenRoom();
  ana.Command("send 7 RPC_Bad Everyone 1");
  const auto error = ana.NextErrorLine();
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("GROUP must be"), std::string::npos) << *error;
  ana.Command("frobnicate");
  const auto unknown = ana.NextErrorLine();
  ASSERT_TRUE(unknown);
  EXPECT_NE(unknown->find("unknown command 'frobnicate'"), std::string::npos) << *unknown;

  // The connection still works, and the refused line never reached anyone.
  ana.Command("send 7 RPC_Good All 2");
  EXPECT_EQ(Parsed(budi.NextEvent("action")).value("name", ""), "RPC_Good");
}

TEST_F(WabahCliTest, AFailedJoinIsReportedWithItsCode) {
  ASSERT_TRUE(budi.NextEvent("connected"));
  budi.Command("join Nowhere");
  const Json failed = Parsed(budi.NextEvent("joinFailed"));
  EXPECT_EQ(failed.value("code", 0), 21);
}

TEST_F(WabahCliTest, DropThenReconnectRejoinKeepsTheActorNumber) {
  OpenRoom({"set playerTtl=60000"});

  budi.Command("drop");
  ASSERT_TRUE(budi.NextEvent("disconnected"));
  EXPECT_TRUE(ana.NextLine(
      [](const Json& j) { return j["event"] == "left" && j["actor"] == 2 && j["inactive"] == true; }));

  budi.Command("reconnect-rejoin");
  ASSERT_TRUE(budi.NextEvent("connected"));
  const Json rejoined = Parsed(budi.NextEvent("joined"));
  EXPECT_EQ(rejoined.value("actor", 0), 2);
  EXPECT_EQ(rejoined.value("rejoined", false), true);
  EXPECT_TRUE(ana.NextLine(
      [](const Json& j) { return j["event"] == "entered" && j["actor"] == 2 && j["returned"] == true; }));

  // Objects made after the rejoin carry the kept actor number in their identity.
  budi.Command("create-object Prefabs/Pawn 1 2 0");
  EXPECT_EQ(
      ana.NextEvent("object").value_or("(no such line)"),
      R"({"event":"object","from":2,"view":2097153,"path":"Prefabs/Pawn","x":1.0,"y":2.0,"z":0.0,"replayed":false})");
}

// A server whose certificate no public CA signed is trusted through --ca-file and only so.
TEST(WabahCli, OverWssTheCaFileDecidesWhetherTheServerIsTrusted) {
  const TestCertificate certificate("wabah test", "DNS:localhost");
  ASSERT_TRUE(certificate.Made());
  const ServerProcess server({"--tls-cert", certificate.Certificate(), "--tls-key", certificate.Key()});
  ASSERT_TRUE(server.Started()) << server.Error();
  const std::string url = "wss://localhost:" + std::to_string(server.Port()) + "/ws";
  CliProcess trusting(url, "Ana", {"--ca-file", certificate.Certificate()});
  CliProcess doubting(url, "Budi");
  EXPECT_EQ(Parsed(trusting.NextEvent("connected")).value("region", ""), "local");
  EXPECT_NE(Parsed(doubting.NextEvent("disconnected")).value("reason", "").find("certificate is not trusted"),
            std::string::npos);
}

}  // namespace
}  // namespace wabah::socket_test
