/*
 * Turns wire messages into length-prefixed bytes and back. On the way out, a message's variant
 * index and fields are written to a body by Writer, and the body's length is put in front of it in
 * the frame. On the way in, DecodeFrame cuts the frame at those lengths and gives each message its
 * own Reader. Writer and Reader choose an encoding by the field's C++ type and go into message
 * structs through Visit, so their branches must mirror each other. The action target names at the
 * end are a separate lookup.
 */
#include "net/wire_codec.h"

#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace wabah::net {
namespace {

// Probes Visit with an int, which cannot be called; that works because Visit returns void, so the
// check needs only its declaration and never instantiates its body.
template <class T>
inline constexpr bool kHasVisit = requires(T& t, int& f) { t.Visit(f); };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint8_t low = 0x80, high = 0xbf;  // the allowed range of the second byte
    // 0xc0 and 0xc1 could only begin overlong forms, so two-byte sequences start at 0xc2; a stray
    // continuation byte (0x80 to 0xbf) falls through to the refusal below.
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      // After 0xe0 a second byte below 0xa0 would be an overlong form of something under U+0800;
      // after 0xed one above 0x9f would be a surrogate.
      if (c == 0xe0) low = 0xa0;
      if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      // The same narrowing for four bytes: 0xf0 must reach U+10000, and 0xf4 must not pass
      // U+10FFFF.
      if (c == 0xf0) low = 0x90;
      if (c == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    // Must come before the reads of text[i + 1] and beyond, since a sequence may be cut off by the
    // end of the text.
    if (n - i < length) return false;
    const auto second = static_cast<uint8_t>(text[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Highest valid value of each enum that travels on the wire.
constexpr uint64_t MaxEnumValue(ActionTarget) { return kActionTargetCount - 1; }
// Names the last enumerator, so an operation added after Other would be refused by Reader until
// this line follows it.
constexpr uint64_t MaxEnumValue(Operation) { return static_cast<uint64_t>(Operation::Other); }
// Any 16-bit value passes, so a code without an enumerator still decodes and keeps its number.
constexpr uint64_t MaxEnumValue(ErrorCode) { return UINT16_MAX; }

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // Seven bits per byte, lowest group first, with the top bit set while more follow: 300 becomes
  // 0xac 0x02.
  void Varint(uint64_t value) {
    while (value >= 0x80) {
      out_.push_back(static_cast<char>((value & 0x7f) | 0x80));
      value >>= 7;
    }
    out_.push_back(static_cast<char>(value));
  }

  template <class T>
  void operator()(const T& value) {
    // bool has to be tested before the unsigned branch, because std::is_unsigned_v is true for
    // bool as well.
    if constexpr (std::is_same_v<T, bool>) {
      out_.push_back(value ? 1 : 0);
    } else if constexpr (std::is_enum_v<T>) {
      Varint(static_cast<uint64_t>(value));
    } else if constexpr (std::is_same_v<T, int32_t>) {
      // Zigzag folds the sign into the lowest bit, so small negative numbers stay short: 0, -1, 1,
      // -2 become 0, 1, 2, 3.
      const auto bits = static_cast<uint32_t>(value);
      Varint((bits << 1) ^ static_cast<uint32_t>(value >> 31));
    } else if constexpr (std::is_unsigned_v<T>) {
      Varint(value);
    } else if constexpr (std::is_same_v<T, float>) {
      // The bytes go out as they lie in memory, so both ends must share byte order and float
      // format.
      char bytes[sizeof(float)];
      std::memcpy(bytes, &value, sizeof(float));
      out_.append(bytes, sizeof(float));
    } else if constexpr (std::is_same_v<T, std::string>) {
      Varint(value.size());
      out_.append(value);
    } else if constexpr (IsOptional<T>::value) {
      (*this)(value.has_value());
      if (value) (*this)(*value);
    } else if constexpr (IsVector<T>::value) {
      Varint(value.size());
      for (const auto& item : value) (*this)(item);
    } else if constexpr (std::is_same_v<T, RoomProperties>) {
      Varint(value.size());
      for (const auto& [key, text] : value) (*this)(key), (*this)(text);
    } else if constexpr (std::is_same_v<T, ActionValue>) {
      // The variant index is the tag Reader tests, 0 for an integer and 1 for a text, so the order
      // of ActionValue's alternatives is part of the wire format.
      out_.push_back(static_cast<char>(value.index()));
      std::visit([this](const auto& alternative) { (*this)(alternative); }, value);
    } else {
      static_assert(kHasVisit<T>, "type cannot travel on the wire");
      // Visit only reads the fields here; it is one template for reading and writing.
      const_cast<T&>(value).Visit(*this);
    }
  }

 private:
  std::string& out_;
};

// Reads from a borrowed view and remembers failure: after the first error further reads consume
// nothing, so a caller may run through several fields and check Failed once at the end.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  bool Failed() const { return error_.has_value(); }
  const std::optional<DecodeError>& Error() const { return error_; }
  size_t Remaining() const { return in_.size() - position_; }
  bool AtEnd() const { return position_ == in_.size(); }

  void Fail(std::string reason, ErrorCode code = ErrorCode::MalformedMessage) {
    // Only the first error is kept, because the reads that follow a fault can fail again with a
    // less telling reason.
    if (!error_) error_ = DecodeError{code, std::move(reason)};
  }

  uint64_t Varint() {
    uint64_t value = 0;
    // Allows ten bytes at most, which is enough for 64 bits. Reading 0xac 0x02 gives 44 + (2 << 7)
    // = 300. A failed read returns 0, so callers for whom 0 is meaningful must ask Failed.
    for (int shift = 0; shift < 64; shift += 7) {
      if (Failed() || AtEnd()) {
        Fail("truncated number");
        return 0;
      }
      const auto byte = static_cast<uint8_t>(in_[position_++]);
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    Fail("number longer than 64 bits");
    return 0;
  }

  std::string_view Bytes(size_t count) {
    // A failed read gives an empty view, so callers must check Failed before indexing it. A good
    // one points into the input and is valid only as long as that is.
    if (Failed()) return {};
    if (count > Remaining()) {
      Fail("length runs past the end of the message");
      return {};
    }
    auto bytes = in_.substr(position_, count);
    position_ += count;
    return bytes;
  }

  // A count of items that each take at least one byte can never exceed what is left.
  size_t Count() {
    const uint64_t count = Varint();
    if (count > Remaining()) {
      Fail("item count runs past the end of the message");
      return 0;
    }
    return static_cast<size_t>(count);
  }

  template <class T>
  void operator()(T& value) {
    if (Failed()) return;
    if constexpr (std::is_same_v<T, bool>) {
      const auto byte = Bytes(1);
      if (Failed()) return;
      if (byte[0] != 0 && byte[0] != 1) return Fail("flag is neither 0 nor 1");
      value = byte[0] == 1;
    } else if constexpr (std::is_enum_v<T>) {
      const uint64_t raw = Varint();
      // Compared at full width before the cast; otherwise 258 would shrink to 2 in a one-byte enum
      // and pass as a valid value.
      if (raw > MaxEnumValue(T{})) return Fail("enumeration value out of range");
      value = static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, int32_t>) {
      const uint64_t raw = Varint();
      if (raw > UINT32_MAX) return Fail("integer out of range");
      const auto bits = static_cast<uint32_t>(raw);
      // Undoes the zigzag: the second operand is all ones for odd input and zero for even, so 3
      // gives 1 ^ 0xffffffff = -2 and 4 gives 2.
      value = static_cast<int32_t>((bits >> 1) ^ (~(bits & 1) + 1));
    } else if constexpr (std::is_unsigned_v<T>) {
      const uint64_t raw = Varint();
      if (raw > std::numeric_limits<T>::max()) return Fail("integer out of range");
      value = static_cast<T>(raw);
    } else if constexpr (std::is_same_v<T, float>) {
      const auto bytes = Bytes(sizeof(float));
      if (!Failed()) std::memcpy(&value, bytes.data(), sizeof(float));
    } else if constexpr (std::is_same_v<T, std::string>) {
      const uint64_t length = Varint();
      // Checked while still 64 bits wide, since the cast to size_t below could cut a huge length
      // down to a plausible one where size_t has 32 bits.
      if (length > Remaining()) return Fail("text runs past the end of the message");
      const auto text = Bytes(static_cast<size_t>(length));
      if (!IsValidUtf8(text)) return Fail("text is not valid UTF-8", ErrorCode::TextNotUtf8);
      value.assign(text);
    } else if constexpr (IsOptional<T>::value) {
      bool present = false;
      (*this)(present);
      // An absent value leaves the field untouched, which reads as empty because DecodeFrame
      // starts from a fresh message.
      if (present && !Failed()) (*this)(value.emplace());
    } else if constexpr (IsVector<T>::value) {
      const size_t count = Count();
      // Allocates for all items at once; Count has already held their number to the bytes left, so
      // a short message cannot ask for millions.
      value.resize(count);
      for (auto& item : value) (*this)(item);
    } else if constexpr (std::is_same_v<T, RoomProperties>) {
      const size_t count = Count();
      for (size_t i = 0; i < count && !Failed(); ++i) {
        std::string key, text;
        (*this)(key), (*this)(text);
        // When a key comes twice, the later text wins.
        value[std::move(key)] = std::move(text);
      }
    } else if constexpr (std::is_same_v<T, ActionValue>) {
      const auto tag = Bytes(1);
      if (Failed()) return;
      if (tag[0] == 0) {
        (*this)(value.template emplace<int32_t>());
      } else if (tag[0] == 1) {
        (*this)(value.template emplace<std::string>());
      } else {
        Fail("argument is neither an integer nor a text", ErrorCode::InvalidArgument);
      }
    } else {
      static_assert(kHasVisit<T>, "type cannot travel on the wire");
      value.Visit(*this);
    }
  }

 private:
  std::string_view in_;
  size_t position_ = 0;
  std::optional<DecodeError> error_;
};

template <class Variant>
void AppendVariant(std::string& frame, const Variant& message) {
  // The body is built apart because its length goes first and is known only once the fields are
  // written. LeaveRoom with a false flag has index 5, so its body is 05 00 and the frame gains 02
  // 05 00. The order of types in the message variants therefore fixes the kind numbers.
  std::string body;
  Writer bodyWriter(body);
  bodyWriter.Varint(message.index());
  std::visit([&](const auto& alternative) { bodyWriter(alternative); }, message);
  Writer(frame).Varint(body.size());
  frame += body;
}

template <class Variant, size_t... I>
bool EmplaceByIndex(Variant& message, size_t index, std::index_sequence<I...>) {
  // The index is known only at run time while emplace needs it at compile time, so the fold tries
  // each alternative in turn, stops at the match, and yields false when none fits.
  return ((index == I ? (message.template emplace<I>(), true) : false) || ...);
}

template <class Variant>
std::optional<DecodeError> DecodeFrame(std::string_view frame, std::vector<Variant>& out) {
  Reader frameReader(frame);
  // Without this an empty frame would skip the loop and count as a success with no messages.
  if (frameReader.AtEnd()) return DecodeError{ErrorCode::MalformedMessage, "empty frame"};
  while (!frameReader.AtEnd()) {
    const uint64_t length = frameReader.Varint();
    if (!frameReader.Failed() && length > frameReader.Remaining()) {
      frameReader.Fail("message runs past the end of the frame");
    }
    if (frameReader.Failed()) return frameReader.Error();
    // This reader sees only its own message's bytes, so a wrong length inside a field cannot reach
    // into the next message. A zero-length message fails at its kind.
    Reader reader(frameReader.Bytes(static_cast<size_t>(length)));
    const uint64_t kind = reader.Varint();
    if (reader.Failed()) return reader.Error();
    Variant message;
    if (!EmplaceByIndex(message, kind, std::make_index_sequence<std::variant_size_v<Variant>>{})) {
      return DecodeError{ErrorCode::UnknownMessageKind, "unknown message kind " + std::to_string(kind)};
    }
    std::visit([&](auto& alternative) { reader(alternative); }, message);
    // The fields must use up the stated length exactly, so a peer that sends an additional field
    // is refused rather than half understood.
    if (!reader.Failed() && !reader.AtEnd()) reader.Fail("bytes left over after the message");
    if (reader.Failed()) return reader.Error();
    // Reached only after every check, so out never receives a partly decoded message.
    out.push_back(std::move(message));
  }
  return std::nullopt;
}

}  // namespace

std::string_view ActionTargetName(ActionTarget target) {
  switch (target) {
    case ActionTarget::All: return "All";
    case ActionTarget::AllBuffered: return "AllBuffered";
    case ActionTarget::OthersBuffered: return "OthersBuffered";
    case ActionTarget::Master: return "Master";
    case ActionTarget::AllViaServer: return "AllViaServer";
    case ActionTarget::AllViaServerBuffered: return "AllViaServerBuffered";
  }
  return "?";
}

std::optional<ActionTarget> ActionTargetFromName(std::string_view name) {
  // Walks the values from 0 up, so the enumerators must stay contiguous; a new target needs a
  // higher kActionTargetCount and a name in the switch above. The match is exact, including case.
  for (int i = 0; i < kActionTargetCount; ++i) {
    const auto target = static_cast<ActionTarget>(i);
    if (ActionTargetName(target) == name) return target;
  }
  return std::nullopt;
}

// Adds to whatever the frame already holds, which is how several messages come to share one frame.
void AppendMessage(std::string& frame, const ClientMessage& message) { AppendVariant(frame, message); }
void AppendMessage(std::string& frame, const ServerMessage& message) { AppendVariant(frame, message); }

std::string EncodeFrame(const ClientMessage& message) {
  std::string frame;
  AppendMessage(frame, message);
  return frame;
}

std::string EncodeFrame(const ServerMessage& message) {
  std::string frame;
  AppendMessage(frame, message);
  return frame;
}

// The caller must know the direction, since kind numbers overlap: 0 is Hello from a client but
// Welcome from the server.
std::optional<DecodeError> DecodeClientFrame(std::string_view frame, std::vector<ClientMessage>& out) {
  return DecodeFrame(frame, out);
}

std::optional<DecodeError> DecodeServerFrame(std::string_view frame, std::vector<ServerMessage>& out) {
  return DecodeFrame(frame, out);
}

}  // namespace wabah::net
