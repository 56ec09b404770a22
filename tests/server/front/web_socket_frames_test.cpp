/*
 * Checks the reading of client frames and the writing of server frame headers against exact bytes.
 * ClientFrame builds masked frames, Events feeds them to a WebSocketFrameReader in pieces of a
 * chosen size and turns each event into a line, and the tests compare the whole list, so an extra
 * or missing event fails as well. The reader keeps its state between calls: feeding the same one
 * again continues the same connection.
 */
#include "server/front/web_socket_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wabah::server {
namespace {

// A frame as a client sends it: masked with `mask`.
std::string ClientFrame(uint8_t opcode, std::string_view payload, bool final = true,
                        std::string_view mask = "\x11\x22\x33\x44") {
  std::string frame;
  frame.push_back(static_cast<char>((final ? 0x80 : 0) | opcode));
  const uint64_t length = payload.size();
  // The second byte holds the mask bit 0x80 and a length below 126, or a marker: 126 for two
  // length bytes, 127 for eight, high byte first. A payload of 300 gives 0xfe 0x01 0x2c.
  if (length < 126) {
    frame.push_back(static_cast<char>(0x80 | length));
  } else if (length <= 0xffff) {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(length >> 8));
    frame.push_back(static_cast<char>(length & 0xff));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((length >> shift) & 0xff));
  }
  frame.append(mask);
  // The key repeats every four bytes, so `mask` must hold at least four. The reader gets the
  // payload back with the same XOR.
  for (size_t i = 0; i < payload.size(); ++i) frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return frame;
}

// Each event as one line, so that whole sequences compare.
std::vector<std::string> Events(WebSocketFrameReader& reader, std::string_view bytes, size_t piece) {
  std::vector<std::string> seen;
  const auto record = [&](const WebSocketFrameReader::Event& event) {
    using Kind = WebSocketFrameReader::EventKind;
    switch (event.kind) {
      case Kind::Message: seen.push_back("message " + std::string(event.payload)); break;
      case Kind::Text: seen.push_back("text " + std::string(event.payload)); break;
      case Kind::Ping: seen.push_back("ping " + std::string(event.payload)); break;
      case Kind::Pong: seen.push_back("pong " + std::string(event.payload)); break;
      case Kind::Close: seen.push_back("close " + std::to_string(event.closeCode)); break;
      case Kind::Oversized: seen.push_back("oversized " + std::to_string(event.size)); break;
      case Kind::ProtocolError:
        seen.push_back("error " + std::to_string(event.closeCode) + " " + std::string(event.payload));
        break;
    }
    return true;
  };
  // substr cuts the last piece short at the end of the bytes. `piece` must not be zero, or `at`
  // would never advance.
  for (size_t at = 0; at < bytes.size(); at += piece) reader.Feed(bytes.substr(at, piece), record);
  return seen;
}

TEST(WebSocketFrameReader, FramesComeOutWholeHoweverTheBytesAreSplit) {
  // 300 bytes need the two-byte length form and 70000 the eight-byte one, so together with the
  // short payloads all three forms are read.
  const std::string medium(300, 'm');
  const std::string large(70000, 'L');
  std::string bytes = ClientFrame(2, "one");
  bytes += ClientFrame(2, medium);
  // A fragmented message with a ping between its fragments.
  bytes += ClientFrame(2, "fr", false);
  bytes += ClientFrame(9, "are you there");
  bytes += ClientFrame(0, "ag", false);
  bytes += ClientFrame(0, "ment", true);
  bytes += ClientFrame(2, "");
  bytes += ClientFrame(1, "hello");
  bytes += ClientFrame(10, "");
  bytes += ClientFrame(2, large);
  // A close code is two bytes, high byte first: 0x03e8 is 1000.
  bytes += ClientFrame(8, std::string("\x03\xe8", 2));
  bytes += ClientFrame(2, "after the close");
  const std::vector<std::string> expected = {
      "message one", "message " + medium, "ping are you there", "message fragment", "message ",
      "text hello",  "pong ",             "message " + large,   "close 1000",
  };
  // Pieces of one byte cut inside every header, length and mask; the last size hands over
  // everything in one call.
  for (const size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{1000}, bytes.size()}) {
    WebSocketFrameReader reader(100000, 1 << 20);
    EXPECT_EQ(Events(reader, bytes, piece), expected) << "pieces of " << piece;
    EXPECT_TRUE(reader.Failed()) << "nothing is read after a close";
  }
}

TEST(WebSocketFrameReader, AMessageOverTheLimitIsSkippedAndTheNextOneReadsWhole) {
  WebSocketFrameReader reader(100, 1000);
  // Neither fragment passes the limit of 100 alone; the limit holds for the message, 60 + 60 =
  // 120.
  std::string bytes = ClientFrame(2, std::string(60, 'a'), false);
  bytes += ClientFrame(0, std::string(60, 'b'));
  bytes += ClientFrame(2, "next");
  EXPECT_EQ(Events(reader, bytes, 16), (std::vector<std::string>{"oversized 120", "message next"}));
  EXPECT_LE(reader.HeldBytes(), 200u) << "the skipped bytes were never held";
  // Far over the limit, the connection ends with "too big".
  EXPECT_EQ(Events(reader, ClientFrame(2, std::string(1001, 'x')), 64),
            (std::vector<std::string>{"error 1009 message far over the size limit"}));
}

TEST(WebSocketFrameReader, BrokenFramingIsAProtocolErrorAfterWhichNothingIsRead) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Clearing the top bit of the second byte only declares the frame unmasked. The mask bytes stay
  // behind, but reading ends before they matter.
  std::string unmasked = ClientFrame(2, "abc");
  unmasked[1] = static_cast<char>(unmasked[1] & 0x7f);
  std::string reserved = ClientFrame(2, "abc");
  reserved[0] = static_cast<char>(reserved[0] | 0x40);
  const std::vector<Case> cases = {
      {"unmasked frame from a client", unmasked},
      {"reserved bits set; no extension was agreed", reserved},
      {"continuation frame outside a message", ClientFrame(0, "x")},
      {"new message inside a fragmented one", ClientFrame(2, "a", false) + ClientFrame(2, "b")},
      {"fragmented control frame", ClientFrame(9, "p", false)},
      {"control frame over 125 bytes", ClientFrame(9, std::string(126, 'p'))},
      {"unknown opcode", ClientFrame(3, "x")},
  };
  for (const auto& c : cases) {
    WebSocketFrameReader reader(100, 1000);
    const auto events = Events(reader, c.bytes + ClientFrame(2, "later"), 1);
    // `what` is also the reason the reader must give. The list has one entry, so the valid frame
    // fed after the broken one must leave no event.
    EXPECT_EQ(events, std::vector<std::string>{"error 1002 " + std::string(c.what)}) << c.what;
    EXPECT_TRUE(reader.Failed());
  }
}

TEST(WebSocketFrames, HeadersUseTheShortestLengthForm) {
  struct Case {
    uint64_t length;
    std::string header;
  };
  // The lengths sit on both sides of each change of form: 125 and 126, 65535 and 65536. Headers
  // with zero bytes need an explicit string size, because a plain literal would end at the first
  // zero.
  const std::vector<Case> cases = {
      {0, std::string("\x82\x00", 2)},
      {125, "\x82\x7d"},
      {126, std::string("\x82\x7e\x00\x7e", 4)},
      {65535, "\x82\x7e\xff\xff"},
      {65536, std::string("\x82\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
  };
  for (const auto& c : cases) {
    std::string header;
    AppendFrameHeader(header, WebSocketOpcode::Binary, c.length);
    EXPECT_EQ(header, c.header) << c.length;
    EXPECT_EQ(FrameHeaderSize(c.length), c.header.size()) << c.length;
  }
  std::string close;
  AppendCloseFrame(close, CloseCode::GoingAway);
  // 0x88 is the final bit with opcode 8, then two payload bytes: 0x03e9 is 1001. The length byte
  // has no mask bit.
  EXPECT_EQ(close, "\x88\x02\x03\xe9");
}

}  // namespace
}  // namespace wabah::server
