/*
 * Writes the headers of outgoing WebSocket frames and parses those of incoming ones. Feed, in the
 * header file, hands ParseHeader a growing header byte by byte; once it is whole, ParseHeader sets
 * the frame's opcode, length and mask, by which Feed then takes the payload. The state of a data
 * message outlives its single frames, so that fragments add up to one message and one size.
 */
#include "server/front/web_socket_frames.h"

namespace wabah::server {
namespace {

// Buffers above this size are given back once a message is done with them.
constexpr size_t kKeptBytes = 4 * 1024;

}  // namespace

// Must agree with AppendFrameHeader: 125 bytes need a header of 2, 126 need 4, and 65536 need 10.
size_t FrameHeaderSize(uint64_t length) {
  if (length < 126) return 2;
  if (length <= 0xffff) return 4;
  return 10;
}

void AppendFrameHeader(std::string& out, WebSocketOpcode opcode, uint64_t length) {
  out.push_back(static_cast<char>(0x80 | static_cast<uint8_t>(opcode)));
  if (length < 126) {
    out.push_back(static_cast<char>(length));
  } else if (length <= 0xffff) {
    // 126 announces a 16-bit length, high byte first: 300 is written as 126, 1, 44. The mask bit
    // stays clear, as it must in frames from a server.
    out.push_back(static_cast<char>(126));
    out.push_back(static_cast<char>(length >> 8));
    out.push_back(static_cast<char>(length & 0xff));
  } else {
    out.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xff));
  }
}

void AppendCloseFrame(std::string& out, CloseCode code) {
  AppendFrameHeader(out, WebSocketOpcode::Close, 2);
  const auto value = static_cast<uint16_t>(code);
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xff));
}

void WebSocketFrameReader::Trim() {
  // clear() keeps the capacity, so only the swap frees it. A message partly read is not empty and
  // is left alone.
  if (message_.capacity() > kKeptBytes && message_.empty()) std::string().swap(message_);
}

// The offset into the mask carries over between calls, because one payload may arrive in several
// pieces: after 5 bytes the next one uses mask_[1].
void WebSocketFrameReader::Unmask(char* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    data[i] = static_cast<char>(data[i] ^ mask_[maskOffset_]);
    maskOffset_ = static_cast<uint8_t>((maskOffset_ + 1) & 3);
  }
}

// False means either that bytes are missing or that the header is bad; failed_ tells which.
// Nothing is stored before the header is whole, so calling again after each byte does no harm.
bool WebSocketFrameReader::ParseHeader(std::string& reason, uint16_t& closeCode) {
  const auto fail = [&](const char* why) {
    failed_ = true;
    reason = why;
    return false;
  };
  if (header_.size() < 2) return false;
  const auto first = static_cast<uint8_t>(header_[0]);
  const auto second = static_cast<uint8_t>(header_[1]);
  const uint8_t lengthCode = second & 0x7f;
  const size_t lengthBytes = lengthCode == 126 ? 2 : lengthCode == 127 ? 8 : 0;
  // Two fixed bytes, the extended length and four mask bytes: 6, 8 or 14 in all.
  if (header_.size() < 2 + lengthBytes + 4) return false;

  if (first & 0x70) return fail("reserved bits set; no extension was agreed");
  if (!(second & 0x80)) return fail("unmasked frame from a client");
  const uint8_t opcode = first & 0x0f;
  const bool final = (first & 0x80) != 0;
  uint64_t length = lengthCode;
  if (lengthBytes > 0) {
    length = 0;
    for (size_t i = 0; i < lengthBytes; ++i) length = length << 8 | static_cast<uint8_t>(header_[2 + i]);
    if (length >> 63) return fail("frame length over 63 bits");
  }
  for (int i = 0; i < 4; ++i) mask_[i] = static_cast<uint8_t>(header_[2 + lengthBytes + i]);
  maskOffset_ = 0;

  switch (opcode) {
    // Control frames may come between the fragments of a message, so they leave the message state
    // untouched.
    case 8:
    case 9:
    case 10:
      if (!final) return fail("fragmented control frame");
      if (length > 125) return fail("control frame over 125 bytes");
      break;
    case 0:
      if (!inMessage_) return fail("continuation frame outside a message");
      break;
    case 1:
    case 2:
      if (inMessage_) return fail("new message inside a fragmented one");
      inMessage_ = true;
      messageText_ = opcode == 1;
      skipping_ = false;
      messageBytes_ = 0;
      break;
    default:
      return fail("unknown opcode");
  }
  frameOpcode_ = static_cast<WebSocketOpcode>(opcode);
  frameFinal_ = final;
  frameRemaining_ = length;
  if (opcode < 8) {
    // Adds up the declared lengths, so a limit acts before the payload arrives. With a limit of
    // 100, two fragments of 60 make 120: the second one drops the 60 bytes held and the rest is
    // skipped.
    messageBytes_ += length;
    if (messageBytes_ > maxSkipped_) {
      // Other faults keep the protocol error code that Feed sets beforehand.
      closeCode = static_cast<uint16_t>(CloseCode::TooBig);
      return fail("message far over the size limit");
    }
    if (!skipping_ && messageBytes_ > maxMessage_) {
      skipping_ = true;
      message_.clear();
    }
    if (!skipping_) message_.reserve(static_cast<size_t>(messageBytes_));
  }
  return true;
}

}  // namespace wabah::server
