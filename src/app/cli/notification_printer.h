#pragma once

// What wabah-cli prints: every notification from the server as one JSON object on one line,
// so scripts and tests can read the output line by line.

#include <cstdint>
#include <string>
#include <string_view>

#include "net/wire_messages.h"

namespace wabah::cli {

// One line (without the line break) for a server message. `nowUs` is the clock a ping was
// stamped with, for the round trip of a pong.
std::string NotificationLine(const net::ServerMessage& message, uint64_t nowUs);

// The line for a connection that ended, for whatever reason.
std::string DisconnectedLine(std::string_view reason);

}  // namespace wabah::cli
