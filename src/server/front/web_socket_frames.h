#pragma once

// The server side of WebSocket framing: frames from a client are masked, frames to it are not.
// The reader takes bytes as they come off the socket, in pieces of any size, and keeps only
// what a frame split across reads needs; a message over the size limit is counted and skipped
// as it streams by, never held.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wabah::server {

enum class WebSocketOpcode : uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// Close codes the front sends.
enum class CloseCode : uint16_t {
  Normal = 1000,
  GoingAway = 1001,
  ProtocolError = 1002,
  TooBig = 1009,
};

// Appends one unfragmented frame header for a payload of `length` bytes.
void AppendFrameHeader(std::string& out, WebSocketOpcode opcode, uint64_t length);
// The size of that header.
size_t FrameHeaderSize(uint64_t length);
// Appends a whole close frame with `code`.
void AppendCloseFrame(std::string& out, CloseCode code);

class WebSocketFrameReader {
 public:
  // What the reader found. `Message` and `Text` carry the whole message; `Ping` its payload;
  // `Close` the peer's code (1005 when it gave none); `Oversized` the size of the skipped
  // message; `ProtocolError` a reason, after which the reader takes nothing more.
  enum class EventKind : uint8_t { Message, Text, Ping, Pong, Close, Oversized, ProtocolError };
  struct Event {
    EventKind kind = EventKind::Message;
    std::string_view payload;  // valid until the next call of Feed
    uint64_t size = 0;         // with Oversized: bytes of the skipped message
    uint16_t closeCode = 0;  // with Close: the peer's; with ProtocolError: the one to answer with
  };

  // `maxMessageBytes`: larger messages are skipped; one larger than `maxSkippedBytes` is a
  // protocol error, so that a peer cannot stream without end.
  WebSocketFrameReader(size_t maxMessageBytes, uint64_t maxSkippedBytes)
      : maxMessage_(maxMessageBytes), maxSkipped_(maxSkippedBytes) {}

  // Consumes `bytes` and calls `onEvent(const Event&)` for each event, in order. Stops early
  // when `onEvent` returns false; the bytes not yet consumed are returned then (empty
  // otherwise), so that the caller can feed them again later.
  template <class OnEvent>
  std::string_view Feed(std::string_view bytes, OnEvent&& onEvent);

  bool Failed() const { return failed_; }
  // Bytes held for a frame or message still incomplete (what an idle connection keeps).
  size_t HeldBytes() const { return header_.size() + message_.capacity() + control_.capacity(); }
  // Gives back buffers a burst left large.
  void Trim();

 private:
  enum class Step : uint8_t { Header, Payload };

  // Parses one header from `header_`; false when it needs more bytes (sets failed_ on a fault).
  bool ParseHeader(std::string& reason, uint16_t& closeCode);
  void Unmask(char* data, size_t count);

  const size_t maxMessage_;
  const uint64_t maxSkipped_;
  Step step_ = Step::Header;
  bool failed_ = false;
  std::string header_;  // the header read so far (at most 14 bytes)
  WebSocketOpcode frameOpcode_ = WebSocketOpcode::Binary;
  bool frameFinal_ = true;
  uint64_t frameRemaining_ = 0;
  uint8_t mask_[4] = {};
  uint8_t maskOffset_ = 0;
  // The data message being assembled from its frames.
  bool inMessage_ = false;
  bool messageText_ = false;
  bool skipping_ = false;
  uint64_t messageBytes_ = 0;
  std::string message_;
  std::string control_;  // the control frame being read
};

template <class OnEvent>
std::string_view WebSocketFrameReader::Feed(std::string_view bytes, OnEvent&& onEvent) {
  while (!failed_ && !bytes.empty()) {
    if (step_ == Step::Header) {
      // Take bytes into the header one at a time until it is whole: headers are 2 to 14 bytes.
      std::string reason;
      uint16_t closeCode = 1002;
      bool whole = false;
      while (!bytes.empty() && !whole && !failed_) {
        header_.push_back(bytes.front());
        bytes.remove_prefix(1);
        whole = ParseHeader(reason, closeCode);
      }
      if (failed_) {
        Event event;
        event.kind = EventKind::ProtocolError;
        event.payload = reason;
        event.closeCode = closeCode;
        onEvent(event);
        return {};
      }
      if (!whole) return {};
      step_ = Step::Payload;
    }
    const bool control = static_cast<uint8_t>(frameOpcode_) >= 8;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(frameRemaining_, bytes.size()));
    if (control) {
      const size_t at = control_.size();
      control_.append(bytes.data(), take);
      Unmask(control_.data() + at, take);
    } else if (skipping_) {
      maskOffset_ = static_cast<uint8_t>((maskOffset_ + take) & 3);
    } else {
      const size_t at = message_.size();
      message_.append(bytes.data(), take);
      Unmask(message_.data() + at, take);
    }
    bytes.remove_prefix(take);
    frameRemaining_ -= take;
    if (frameRemaining_ > 0) return {};

    // The frame is whole.
    step_ = Step::Header;
    header_.clear();
    Event event;
    if (control) {
      event.payload = control_;
      if (frameOpcode_ == WebSocketOpcode::Close) {
        event.kind = EventKind::Close;
        event.closeCode = control_.size() >= 2 ? static_cast<uint16_t>(static_cast<uint8_t>(control_[0]) << 8 |
                                                                        static_cast<uint8_t>(control_[1]))
                                               : 1005;
        failed_ = true;  // nothing may follow a close
      } else {
        event.kind = frameOpcode_ == WebSocketOpcode::Ping ? EventKind::Ping : EventKind::Pong;
      }
      const bool goOn = onEvent(event);
      control_.clear();
      if (!goOn) return bytes;
      continue;
    }
    if (!frameFinal_) continue;
    inMessage_ = false;
    if (skipping_) {
      event.kind = EventKind::Oversized;
      event.size = messageBytes_;
    } else {
      event.kind = messageText_ ? EventKind::Text : EventKind::Message;
      event.payload = message_;
    }
    skipping_ = false;
    const bool goOn = onEvent(event);
    message_.clear();
    if (!goOn) return bytes;
  }
  return {};
}

}  // namespace wabah::server
