/*
 * Checks the network message codec from both ends: values are encoded, decoded and compared, and
 * handwritten bytes are compared with what the encoder writes. Client and server messages are
 * separate variants with their own decode functions, while EncodeFrame takes either. A decoder
 * appends messages to the caller's vector and returns an optional error, so an empty optional
 * means success and the vector has to be looked at as well. Bytes and Hex turn readable hex into
 * raw bytes and back for the byte tables. The tests share no state, and each starts with a fresh
 * vector.
 */
#include "net/wire_codec.h"

#include <gtest/gtest.h>

namespace wabah::net {
namespace {

TEST(WireCodec, EveryFieldOfAnActionSurvivesARoundTrip) {
  // The values are picked so that a narrowed or forgotten field shows. The sequence 2^40 does not
  // fit in 32 bits, replayed differs from false, the text holds a character outside ASCII, and
  // INT32_MIN and INT32_MAX are the ends of the signed range, which zigzag to 4294967295 and
  // 4294967294.
  ActionDelivered sent{.sequence = 1ull << 40, .sender = 3, .view = kFirstCreatedView + 7,
                       .name = "RPC_VisitCity", .args = {int32_t{-1}, std::string("Jakarta’"), INT32_MIN, INT32_MAX},
                       .replayed = true};
  std::vector<ServerMessage> decoded;
  ASSERT_FALSE(DecodeServerFrame(EncodeFrame(ServerMessage{sent}), decoded));
  ASSERT_EQ(decoded.size(), 1u);
  const auto& got = std::get<ActionDelivered>(decoded[0]);
  EXPECT_EQ(got.sequence, sent.sequence);
  EXPECT_EQ(got.sender, 3);
  EXPECT_EQ(got.view, sent.view);
  EXPECT_EQ(got.name, sent.name);
  EXPECT_EQ(got.args, sent.args);
  EXPECT_TRUE(got.replayed);
}

TEST(WireCodec, EveryTextMustBeWellFormedUtf8) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  };
  // The invalid rows sit right at the edges of the encoding. F4 8F BF BF is U+10FFFF and passes,
  // while F4 90 80 80 would be U+110000. C0 AF and E0 80 AF both spell 2F, the slash, in more
  // bytes than it needs, and ED A0 80 would be the surrogate U+D800.
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"ascii", "Ana", true},
      {"two bytes", "S\xc3\xa9l\xc3\xa9", true},
      {"three bytes", "\xe2\x82\xac", true},
      {"four bytes", "\xf0\x9d\x84\x9e", true},
      {"the last code point", "\xf4\x8f\xbf\xbf", true},
      {"a stray continuation byte", "a\x80", false},
      {"a byte that never starts a character", "\xff", false},
      {"an overlong slash", "\xc0\xaf", false},
      {"an overlong three-byte form", "\xe0\x80\xaf", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
      {"cut short at the end", "ok\xe2\x82", false},
      {"a continuation byte missing inside", "\xe2\x28\xa1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In a field of its own and in an action argument alike.
    for (const ClientMessage& message :
         {ClientMessage{Hello{kProtocolVersion, "0123456789abcdef", c.text}},
          ClientMessage{SendAction{1, "RPC_Say", ActionTarget::All, {int32_t{1}, c.text}}}}) {
      std::vector<ClientMessage> decoded;
      // EncodeFrame writes the malformed text as it is, so the refusal being tested comes from the
      // decoder.
      const auto error = DecodeClientFrame(EncodeFrame(message), decoded);
      if (c.valid) {
        EXPECT_FALSE(error);
        EXPECT_EQ(decoded.size(), 1u);
      } else {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ErrorCode::TextNotUtf8);
        // The message with the bad text must not reach the caller, not even with its other fields
        // filled in.
        EXPECT_TRUE(decoded.empty());
      }
    }
  }
}

TEST(WireCodec, AFrameCarriesSeveralMessagesInOrder) {
  std::string frame;
  AppendMessage(frame, ClientMessage{JoinRoom{"a"}});
  // visible and the fields left out here stay unset, and the receiver must see them as unset and
  // not as false or zero: an update changes only what it names.
  AppendMessage(frame, ClientMessage{SetRoomOptions{.open = false, .playerTtlMs = 180000, .properties = {{"difficulty", "hard"}}}});
  AppendMessage(frame, ClientMessage{Ping{42}});
  std::vector<ClientMessage> decoded;
  ASSERT_FALSE(DecodeClientFrame(frame, decoded));
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(std::get<JoinRoom>(decoded[0]).name, "a");
  const auto& options = std::get<SetRoomOptions>(decoded[1]);
  EXPECT_EQ(options.open, std::optional<bool>(false));
  EXPECT_FALSE(options.visible.has_value());
  EXPECT_EQ(options.playerTtlMs, std::optional<int32_t>(180000));
  EXPECT_EQ(options.properties.at("difficulty"), "hard");
  EXPECT_EQ(std::get<Ping>(decoded[2]).clientTimeUs, 42u);
}

TEST(WireCodec, MalformedFramesAreRefusedWithAReason) {
  // Encoded, this is 0c 08 | 07 | 05 and five letters | target | 01 00 0a: a length of 12, then
  // the kind, view, name, target, one argument, its type tag 0 and the zigzagged 5. The two
  // altered copies below depend on this layout.
  const std::string good = EncodeFrame(ClientMessage{SendAction{7, "RPC_X", ActionTarget::Master, {int32_t{5}}}});
  struct Case {
    const char* what;
    std::string frame;
    ErrorCode code;
  };
  std::string badTarget = good;
  // The target byte follows view (1 byte) and the name (1 length byte + 5 bytes) after length and kind.
  badTarget[2 + 1 + 6] = 9;
  std::string badTag = good;
  // The last byte is the argument's value, a single byte because 5 zigzags to 10, so the one
  // before it is the type tag. A larger argument would move the tag.
  badTag[badTag.size() - 2] = 5;
  // Frames containing zero bytes need the explicit size, because a plain literal would end at the
  // first zero. In the trailing bytes row the length says 3, but kind 0c with the one-byte varint
  // 00 uses only 2. In the huge count row ff 7f announces 127 + 127 * 128 = 16383 items with no
  // byte left for them, which has to end in an error.
  const std::vector<Case> cases = {
      {"empty frame", "", ErrorCode::MalformedMessage},
      {"truncated", good.substr(0, good.size() - 1), ErrorCode::MalformedMessage},
      {"trailing bytes inside the message", std::string("\x03\x0c\x00\x00", 4), ErrorCode::MalformedMessage},
      {"unknown kind", std::string("\x01\x7f", 2), ErrorCode::UnknownMessageKind},
      {"length past the end", std::string("\x7f\x00", 2), ErrorCode::MalformedMessage},
      {"endless varint", std::string(12, '\xff'), ErrorCode::MalformedMessage},
      {"target out of range", badTarget, ErrorCode::MalformedMessage},
      {"argument of an unknown type", badTag, ErrorCode::InvalidArgument},
      {"huge item count", std::string("\x06\x08\x07\x00\x00\xff\x7f", 7), ErrorCode::MalformedMessage},
  };
  for (const auto& c : cases) {
    std::vector<ClientMessage> decoded;
    const auto error = DecodeClientFrame(c.frame, decoded);
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_EQ(error->code, c.code) << c.what << ": " << error->reason;
    // The reason is free text, so only its presence is checked; the code is what callers can
    // compare.
    EXPECT_FALSE(error->reason.empty()) << c.what;
  }
}

TEST(WireCodec, MessagesBeforeAFaultAreKept) {
  std::string frame = EncodeFrame(ClientMessage{Ping{1}});
  // A message of length 1 whose kind is unknown follows the complete Ping. The error covers the
  // frame, yet what was decoded before it stays in the vector, so a caller has to expect messages
  // and an error together.
  frame += std::string("\x01\x7f", 2);
  std::vector<ClientMessage> decoded;
  EXPECT_TRUE(DecodeClientFrame(frame, decoded).has_value());
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(std::get<Ping>(decoded[0]).clientTimeUs, 1u);
}

// Hex with spaces (and `|` between fields, for the reader) into bytes.
std::string Bytes(std::string_view hex) {
  std::string out;
  // Holds the first digit of a pair, or -1 between bytes. For "6b" it becomes 6, and then b gives
  // 6 * 16 + 11 = 107.
  int high = -1;
  for (const char c : hex) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    // Whatever is not a lowercase hex digit is skipped, uppercase letters included, so the tables
    // must be written in lowercase. An unpaired last digit is dropped.
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      out.push_back(static_cast<char>(high * 16 + digit));
      high = -1;
    }
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    // char may be signed, and without the cast a byte such as 0xff would give a negative index.
    out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

// Every peer and every server build must agree on these bytes: a change here is a change of
// the protocol. Each row is length | kind | fields in declaration order; integers are varints,
// signed ones zigzagged, floats four little-endian bytes, texts a length and their bytes.
TEST(WireCodec, EachMessageKindHasExactlyTheseBytes) {
  struct ClientCase {
    ClientMessage message;
    const char* hex;
  };
  // Worked rows: 300 is 10 0101100 in groups of seven bits, low group first, hence ac 02. The
  // signed 1000 zigzags to 2000, hence d0 0f, and -1 becomes 01. Optional fields start with a byte
  // 01 when set and are a lone 00 when not.
  const std::vector<ClientCase> clientCases = {
      {Hello{300, "k", "Ana"}, "09 00 | ac 02 | 01 6b | 03 41 6e 61"},
      {CreateRoom{"r", RoomOptions{6, true, false, 1000, -1, {{"d", "h"}}}},
       "0e 01 | 01 72 | 06 01 00 d0 0f 01 | 01 01 64 01 68"},
      {JoinRoom{"ab"}, "04 02 | 02 61 62"},
      {JoinRandomRoom{}, "01 03"},
      {RejoinRoom{"ab", uint64_t{300}}, "07 04 | 02 61 62 | 01 ac 02"},
      {LeaveRoom{true}, "02 05 | 01"},
      {SetRoomOptions{false, std::nullopt, 5, std::nullopt, {}}, "08 06 | 01 00 | 00 | 01 0a | 00 | 00"},
      {SetNickname{"Bo"}, "04 07 | 02 42 6f"},
      {SendAction{200, "Go", ActionTarget::AllViaServer, {int32_t{-2}, std::string("x")}},
       "0d 08 | c8 01 | 02 47 6f | 04 | 02 00 03 01 01 78"},
      {LoadScene{2}, "02 09 | 04"},
      {CreateObject{1, "p", 1.0f, -2.5f, 0.0f}, "10 0a | 01 | 01 70 | 00 00 80 3f | 00 00 20 c0 | 00 00 00 00"},
      {ReportTableDigest{9, "d1"}, "05 0b | 09 | 02 64 31"},
      {Ping{42}, "02 0c | 2a"},
  };
  // A kind added to the variant without a row here fails at this line.
  ASSERT_EQ(clientCases.size(), std::variant_size_v<ClientMessage>);
  for (size_t i = 0; i < clientCases.size(); ++i) {
    const auto& c = clientCases[i];
    // The kind byte equals the variant's index, so reordering the alternatives would change the
    // protocol.
    EXPECT_EQ(c.message.index(), i) << "the table goes in the order of the message kinds";
    EXPECT_EQ(Hex(EncodeFrame(c.message)), Hex(Bytes(c.hex))) << "client kind " << i;
    std::vector<ClientMessage> decoded;
    ASSERT_FALSE(DecodeClientFrame(Bytes(c.hex), decoded)) << "client kind " << i;
    ASSERT_EQ(decoded.size(), 1u);
    // Encoding the decoded message again compares every field that is written, without needing an
    // equality operator on the message types.
    EXPECT_EQ(Hex(EncodeFrame(decoded[0])), Hex(Bytes(c.hex))) << "client kind " << i;
  }

  struct ServerCase {
    ServerMessage message;
    const char* hex;
  };
  const RoomState room{"r", RoomOptions{}, 1, {{1, "A", true}, {2, "B", false}}};
  // Actor numbers are signed and zigzagged, so actor 3 is 06, while sequences and views are plain
  // varints: 128 is 80 01. In the last row 2^40 takes five 80 bytes for its 35 low zero bits, then
  // 20, which is 2^5.
  const std::vector<ServerCase> serverCases = {
      {Welcome{"eu"}, "04 00 | 02 65 75"},
      {Joined{room, 2, true}, "15 01 | 01 72 | 00 01 01 00 00 00 | 02 | 02 02 01 41 01 04 01 42 00 | 04 | 01"},
      {OperationFailed{Operation::Join, ErrorCode::RoomFull, "full"}, "08 02 | 02 | 16 | 04 66 75 6c 6c"},
      {Refused{ErrorCode::RateLimited, "slow"}, "07 03 | 06 | 04 73 6c 6f 77"},
      {PlayerEntered{{3, "C", true}, true}, "06 04 | 06 01 43 01 | 01"},
      {PlayerLeft{3, true}, "03 05 | 06 | 01"},
      {MasterChanged{2}, "02 06 | 04"},
      {RoomOptionsChanged{.open = false, .playerTtlMs = 3}, "08 07 | 01 00 | 00 | 01 06 | 00 | 00"},
      {NicknameChanged{1, "Z"}, "04 08 | 02 | 01 5a"},
      {ActionDelivered{128, 1, 5, "N", {int32_t{7}}, false}, "0b 09 | 80 01 | 02 | 05 | 01 4e | 01 00 0e | 00"},
      {SceneSwitched{3, 1, 1, true}, "05 0a | 03 | 02 | 02 | 01"},
      {ObjectCreated{4, 2, kFirstCreatedView + 1, "p", 0.5f, 0.0f, 0.0f, false},
       "15 0b | 04 | 04 | 81 80 40 | 01 70 | 00 00 00 3f | 00 00 00 00 | 00 00 00 00 | 00"},
      {ObjectsDestroyed{5, 2}, "03 0c | 05 | 04"},
      {LeftRoom{}, "01 0d"},
      {Sequenced{300}, "03 0e | ac 02"},
      {CaughtUp{7}, "02 0f | 07"},
      {TablesDiffer{8, {2, 3}}, "05 10 | 08 | 02 04 06"},
      {Pong{uint64_t{1} << 40}, "07 11 | 80 80 80 80 80 20"},
  };
  ASSERT_EQ(serverCases.size(), std::variant_size_v<ServerMessage>);
  for (size_t i = 0; i < serverCases.size(); ++i) {
    const auto& c = serverCases[i];
    EXPECT_EQ(c.message.index(), i) << "the table goes in the order of the message kinds";
    EXPECT_EQ(Hex(EncodeFrame(c.message)), Hex(Bytes(c.hex))) << "server kind " << i;
    std::vector<ServerMessage> decoded;
    ASSERT_FALSE(DecodeServerFrame(Bytes(c.hex), decoded)) << "server kind " << i;
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(Hex(EncodeFrame(decoded[0])), Hex(Bytes(c.hex))) << "server kind " << i;
  }

  // A message of 128 bytes or more has a length of two bytes.
  const std::string nickname(130, 'a');
  // The length counts the kind byte, two bytes for the text's own length and 130 letters: 133, or
  // 85 01. The text length 130 is 82 01.
  EXPECT_EQ(Hex(EncodeFrame(ClientMessage{SetNickname{nickname}})),
            Hex(Bytes("85 01 07 82 01") + nickname));
}

TEST(WireCodec, TargetNamesRoundTrip) {
  // Relies on the targets being numbered from 0 without gaps.
  for (int i = 0; i < kActionTargetCount; ++i) {
    const auto target = static_cast<ActionTarget>(i);
    EXPECT_EQ(ActionTargetFromName(ActionTargetName(target)), target);
  }
  // Names match by exact case, and an unknown name gives an empty optional.
  EXPECT_FALSE(ActionTargetFromName("all").has_value());
}

}  // namespace
}  // namespace wabah::net
