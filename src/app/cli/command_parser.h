#pragma once

// The commands wabah-cli reads from standard input, one a line, and the parser that turns a
// line into one of them. Parsing is pure: it never touches a connection, so a malformed line
// is refused before anything happens.

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "net/wire_messages.h"

namespace wabah::cli {

// A blank line or a comment (# …).
struct NoCommand {
  bool operator==(const NoCommand&) const = default;
};

// A message that goes to the server as it was typed (create, join, random, rejoin, leave, set,
// send, load, nick).
struct ServerRequest {
  net::ClientMessage message;
};

// A networked creation; its identity is made from the actor number known at the time it runs.
struct CreateObjectRequest {
  std::string path;
  float x = 0, y = 0, z = 0;
  bool operator==(const CreateObjectRequest&) const = default;
};

struct PingRequest {
  bool operator==(const PingRequest&) const = default;
};

// Close the socket without leaving the room: the server sees a drop.
struct DropConnection {
  bool operator==(const DropConnection&) const = default;
};

struct Reconnect {
  enum class Then { Nothing, RejoinLastRoom };
  Then then = Then::Nothing;
  bool operator==(const Reconnect&) const = default;
};

// Hold the next command back for a while; notifications keep printing.
struct Wait {
  std::chrono::milliseconds duration{0};
  bool operator==(const Wait&) const = default;
};

struct Quit {
  bool operator==(const Quit&) const = default;
};

using Command = std::variant<NoCommand, ServerRequest, CreateObjectRequest, PingRequest, DropConnection,
                             Reconnect, Wait, Quit>;

struct ParseError {
  std::string message;
};

using ParseResult = std::variant<Command, ParseError>;

// Words are separated by blanks. A double-quoted part may hold blanks, \" and \\; a `send`
// argument is a text when it is wholly quoted and must otherwise be a 32-bit integer.
ParseResult ParseCommand(std::string_view line);

// One line of the commands and their forms, for --help and error messages.
std::string_view CommandSummary();

}  // namespace wabah::cli
