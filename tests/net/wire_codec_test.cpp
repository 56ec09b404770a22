#include "net/wire_codec.h"

#include <gtest/gtest.h>

namespace wabah::net {
namespace {

TEST(WireCodec, EveryFieldOfAnActionSurvivesARoundTrip) {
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

TEST(WireCodec, AFrameCarriesSeveralMessagesInOrder) {
  std::string frame;
  AppendMessage(frame, ClientMessage{JoinRoom{"a"}});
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
  badTag[badTag.size() - 2] = 5;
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
    EXPECT_FALSE(error->reason.empty()) << c.what;
  }
}

TEST(WireCodec, MessagesBeforeAFaultAreKept) {
  std::string frame = EncodeFrame(ClientMessage{Ping{1}});
  frame += std::string("\x01\x7f", 2);
  std::vector<ClientMessage> decoded;
  EXPECT_TRUE(DecodeClientFrame(frame, decoded).has_value());
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(std::get<Ping>(decoded[0]).clientTimeUs, 1u);
}

TEST(WireCodec, TargetNamesRoundTrip) {
  for (int i = 0; i < kActionTargetCount; ++i) {
    const auto target = static_cast<ActionTarget>(i);
    EXPECT_EQ(ActionTargetFromName(ActionTargetName(target)), target);
  }
  EXPECT_FALSE(ActionTargetFromName("all").has_value());
}

}  // namespace
}  // namespace wabah::net
