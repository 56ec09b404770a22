#pragma once

// Binary encoding of wire messages. A frame holds one or more messages back to back, so a busy
// sender can put many messages into one write. Each message is a varint length, a kind byte
// (the index of its type in the message variant) and its fields in declaration order.
// Decoding never trusts the input: every length and every enum value is checked.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/wire_messages.h"

namespace wabah::net {

struct DecodeError {
  ErrorCode code = ErrorCode::MalformedMessage;
  std::string reason;
};

void AppendMessage(std::string& frame, const ClientMessage& message);
void AppendMessage(std::string& frame, const ServerMessage& message);

std::string EncodeFrame(const ClientMessage& message);
std::string EncodeFrame(const ServerMessage& message);

// Decodes every message of a frame into `out` (appending). On error, the messages before the
// faulty one are kept in `out` and the error names the fault; the rest of the frame is skipped.
std::optional<DecodeError> DecodeClientFrame(std::string_view frame, std::vector<ClientMessage>& out);
std::optional<DecodeError> DecodeServerFrame(std::string_view frame, std::vector<ServerMessage>& out);

}  // namespace wabah::net
