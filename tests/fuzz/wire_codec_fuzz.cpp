// libFuzzer target: any bytes as a client frame and as a server frame. Oracle: decoding never
// fails loudly, and what decodes encodes to bytes that decode to the same and encode alike
// (the encoding of a decoded message is a fixed point).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "net/wire_codec.h"

namespace {

template <class Message>
void CheckRoundTrip(std::string_view frame) {
  using wabah::net::AppendMessage;
  std::vector<Message> decoded;
  std::optional<wabah::net::DecodeError> error;
  if constexpr (std::is_same_v<Message, wabah::net::ClientMessage>) {
    error = wabah::net::DecodeClientFrame(frame, decoded);
  } else {
    error = wabah::net::DecodeServerFrame(frame, decoded);
  }
  if (error && error->reason.empty()) __builtin_trap();  // every refusal says why
  if (decoded.empty()) return;
  std::string encoded;
  for (const auto& message : decoded) AppendMessage(encoded, message);

  std::vector<Message> again;
  std::optional<wabah::net::DecodeError> againError;
  if constexpr (std::is_same_v<Message, wabah::net::ClientMessage>) {
    againError = wabah::net::DecodeClientFrame(encoded, again);
  } else {
    againError = wabah::net::DecodeServerFrame(encoded, again);
  }
  if (againError) {
    std::fprintf(stderr, "re-encoded messages do not decode: %s\n", againError->reason.c_str());
    __builtin_trap();
  }
  if (again.size() != decoded.size()) __builtin_trap();
  std::string reencoded;
  for (const auto& message : again) AppendMessage(reencoded, message);
  if (reencoded != encoded) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip<wabah::net::ClientMessage>(frame);
  CheckRoundTrip<wabah::net::ServerMessage>(frame);
  return 0;
}
