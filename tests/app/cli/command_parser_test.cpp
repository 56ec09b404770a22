/*
 * Runs the command parser over two tables, one of lines that must become a given command and one
 * of lines that must be refused for a given reason. ParseCommand answers with a variant of command
 * or error. When a row gives the wrong alternative, the loop records a failure that names the line
 * and goes on with the next row. Accepted commands are compared through Same, which uses the
 * encoded wire bytes where a command wraps a message for the server.
 */
#include "app/cli/command_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "net/wire_codec.h"

namespace wabah::cli {
namespace {

using namespace std::chrono_literals;

// Wire messages have no equality of their own; two requests are the same when they encode the same.
std::string Encoded(const Command& command) {
  // get_if gives null for the other alternatives, which come out as an empty string.
  const auto* request = std::get_if<ServerRequest>(&command);
  return request ? net::EncodeFrame(request->message) : std::string();
}

// The index check has to come first, because std::get in the visitor throws when b holds another
// alternative than a. Server requests are settled by their bytes before the visit.
bool Same(const Command& a, const Command& b) {
  if (a.index() != b.index()) return false;
  if (std::holds_alternative<ServerRequest>(a)) return Encoded(a) == Encoded(b);
  return std::visit(
      [&](const auto& left) {
        using T = std::decay_t<decltype(left)>;
        // The visitor is instantiated for each alternative, so ServerRequest needs a branch that
        // compiles without ==. The early return above keeps it from being reached.
        if constexpr (std::is_same_v<T, ServerRequest>) {
          return false;
        } else {
          return left == std::get<T>(b);
        }
      },
      a);
}

// The parameter type converts a concrete message to ClientMessage, so the table rows can name just
// the message.
Command Request(net::ClientMessage message) { return ServerRequest{std::move(message)}; }

TEST(CommandParserTest, WellFormedLinesBecomeTheirCommands) {
  // The expected result of the long create row. Its properties include an empty value and a value
  // with an equals sign of its own: prop:eq=a=b must split at the first one, into the key eq and
  // the value a=b.
  net::RoomOptions everyOption;
  everyOption.maxPlayers = 4;
  everyOption.open = false;
  everyOption.visible = false;
  everyOption.playerTtlMs = 60000;
  everyOption.emptyTtlMs = 5;
  everyOption.properties = {{"title", "Ana's room"}, {"k", ""}, {"eq", "a=b"}};

  struct Case {
    std::string line;
    Command expected;
  };
  // Quotes decide the type of a send argument: a bare 1 is an integer, while a quoted 12 stays
  // text and a quoted nothing is an empty text. Both 32-bit limits are accepted as integers, and a
  // view goes up to 4294967295. A blank line or one that starts with # is a command that does
  // nothing, not an error.
  const std::vector<Case> cases = {
      {"create R", Request(net::CreateRoom{"R", {}})},
      {R"(create "" max=4 open=0 visible=0 playerTtl=60000 emptyTtl=5 prop:title="Ana's room" prop:k= prop:eq=a=b)",
       Request(net::CreateRoom{"", everyOption})},
      {"join North", Request(net::JoinRoom{"North"})},
      {R"(join "Room with blanks")", Request(net::JoinRoom{"Room with blanks"})},
      {"random", Request(net::JoinRandomRoom{})},
      {"rejoin North", Request(net::RejoinRoom{"North"})},
      {"leave", Request(net::LeaveRoom{false})},
      {"leave inactive", Request(net::LeaveRoom{true})},
      {"set open=1 playerTtl=-1 prop:a=b", Request(net::SetRoomOptions{true, {}, -1, {}, {{"a", "b"}}})},
      {"set visible=0 emptyTtl=0", Request(net::SetRoomOptions{{}, false, {}, 0, {}})},
      {R"(send 7 RPC_X AllViaServer 1 -2147483648 "a \"b\" \\" "" "12")",
       Request(net::SendAction{7,
                               "RPC_X",
                               net::ActionTarget::AllViaServer,
                               {1, INT_MIN, std::string("a \"b\" \\"), std::string(), std::string("12")}})},
      {"send 0 RPC_Y Master", Request(net::SendAction{0, "RPC_Y", net::ActionTarget::Master, {}})},
      {"send\t4294967295  RPC_Z\tOthersBuffered 2147483647",
       Request(net::SendAction{4294967295u, "RPC_Z", net::ActionTarget::OthersBuffered, {INT32_MAX}})},
      {"load -1", Request(net::LoadScene{-1})},
      {"nick Budi", Request(net::SetNickname{"Budi"})},
      {"create-object Prefabs/Master 1.5 -2 0.25", CreateObjectRequest{"Prefabs/Master", 1.5f, -2.f, 0.25f}},
      {"  ping  ", PingRequest{}},
      {"drop", DropConnection{}},
      {"reconnect", Reconnect{Reconnect::Then::Nothing}},
      {"reconnect-rejoin", Reconnect{Reconnect::Then::RejoinLastRoom}},
      {"wait 250", Wait{250ms}},
      {"quit", Quit{}},
      {"", NoCommand{}},
      {" \t ", NoCommand{}},
      {"# create R", NoCommand{}},
  };
  for (const auto& c : cases) {
    const ParseResult result = ParseCommand(c.line);
    // std::get<Command> below would throw on a refusal and end the test before the remaining rows.
    if (const auto* error = std::get_if<ParseError>(&result)) {
      ADD_FAILURE() << c.line << " was refused: " << error->message;
      continue;
    }
    EXPECT_TRUE(Same(std::get<Command>(result), c.expected)) << c.line;
  }
}

TEST(CommandParserTest, MalformedLinesAreRefusedWithTheReason) {
  struct Case {
    std::string line;
    std::string reasonPart;
  };
  // Many rows sit just past something the first table accepts. 2147483648 is one above the largest
  // integer argument, and JOIN and all fail because words are case-sensitive. A token that is
  // quoted only in part, a"b", is read as ab and then refused as neither integer nor quoted text.
  // nan and inf are refused although common float parsers take them.
  const std::vector<Case> cases = {
      {"frobnicate", "unknown command 'frobnicate'"},
      {"JOIN North", "unknown command"},
      {"join", "usage: join NAME"},
      {"join a b", "usage: join NAME"},
      {"random now", "usage: random"},
      {"leave now", "usage: leave [inactive]"},
      {"create", "usage: create NAME"},
      {"create R max=300", "max expects"},
      {"create R max=-1", "max expects"},
      {"create R max=4 max=5", "max given twice"},
      {"create R prop:a=1 prop:a=2", "property a given twice"},
      {"create R colour=red", "unknown setting 'colour'"},
      {"create R open=yes", "open expects 0 or 1"},
      {"create R full", "expected KEY=VALUE"},
      {"set", "usage: set"},
      {"set max=4", "unknown setting 'max'"},
      {"set prop:=v", "a property needs a name"},
      {"set playerTtl=soon", "playerTtl expects milliseconds"},
      {"send 7 RPC_X", "usage: send"},
      {"send 7 RPC_X Everyone", "GROUP must be"},
      {"send 7 RPC_X all", "GROUP must be"},
      {"send -1 RPC_X All", "VIEW must be"},
      {"send 7 \"\" All", "needs a name"},
      {"send 7 RPC_X All 1.5", "argument '1.5'"},
      {"send 7 RPC_X All 2147483648", "argument '2147483648'"},
      {"send 7 RPC_X All abc", "argument 'abc'"},
      {"send 7 RPC_X All a\"b\"", "argument 'ab'"},
      {"send 7 RPC_X All \"open", "not closed"},
      {"send 7 RPC_X All \"ends in \\", "backslash"},
      {"send 7 RPC_X All \"a\\nb\"", "backslash"},
      {"load", "usage: load SCENE"},
      {"load first", "SCENE must be an integer"},
      {"create-object P 1 2", "usage: create-object"},
      {"create-object P 1 2 z", "coordinate"},
      {"create-object P nan 0 0", "coordinate"},
      {"create-object P 0 inf 0", "coordinate"},
      {"wait", "usage: wait MS"},
      {"wait -5", "MS must be"},
      {"quit now", "usage: quit"},
      {"reconnect-rejoin North", "usage: reconnect-rejoin"},
  };
  for (const auto& c : cases) {
    const ParseResult result = ParseCommand(c.line);
    const auto* error = std::get_if<ParseError>(&result);
    if (!error) {
      ADD_FAILURE() << c.line << " was taken";
      continue;
    }
    // Only a part of the message is looked for, so the words around it may change without touching
    // the table.
    EXPECT_NE(error->message.find(c.reasonPart), std::string::npos) << c.line << " -> " << error->message;
  }
}

}  // namespace
}  // namespace wabah::cli
