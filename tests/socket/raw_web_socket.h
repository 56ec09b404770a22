#pragma once

// A WebSocket client written by hand over a plain socket: it can send frames and then simply
// never read, which no ordinary client does. Used to play a slow reader.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace wabah::socket_test {

class RawWebSocket {
 public:
  RawWebSocket() = default;
  ~RawWebSocket() {
    if (fd_ >= 0) close(fd_);
  }
  RawWebSocket(const RawWebSocket&) = delete;
  RawWebSocket& operator=(const RawWebSocket&) = delete;

  // Reads one whole frame from the server; false on a timeout or a closed socket.
  struct Frame {
    uint8_t opcode = 0;
    std::string payload;
  };
  bool ReadFrame(Frame& frame, int timeoutMs = 5000) {
    std::string header;
    if (!ReadExactly(header, 2, timeoutMs)) return false;
    frame.opcode = static_cast<uint8_t>(header[0]) & 0x0f;
    uint64_t length = static_cast<uint8_t>(header[1]) & 0x7f;
    const size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    if (extra > 0) {
      std::string bytes;
      if (!ReadExactly(bytes, extra, timeoutMs)) return false;
      length = 0;
      for (const char c : bytes) length = length << 8 | static_cast<uint8_t>(c);
    }
    frame.payload.clear();
    return ReadExactly(frame.payload, static_cast<size_t>(length), timeoutMs);
  }

  // Connects with a small receive buffer, so that unread data backs up on the server quickly,
  // and completes the upgrade handshake (`version` other than 13 makes it fail).
  bool Open(uint16_t port, int receiveBufferBytes, int version = 13) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof(receiveBufferBytes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
    const std::string request =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: " +
        std::to_string(version) + "\r\n\r\n";
    if (!SendAll(request)) return false;
    // Read the handshake answer byte by byte so that no frame after it is consumed.
    std::string answer;
    while (answer.size() < 4 || answer.compare(answer.size() - 4, 4, "\r\n\r\n") != 0) {
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, 5000) <= 0) return false;
      char c = 0;
      if (recv(fd_, &c, 1, 0) != 1) return false;
      answer.push_back(c);
    }
    return answer.rfind("HTTP/1.1 101", 0) == 0;
  }

  // Bytes as they are, framed or not.
  bool SendRaw(const std::string& bytes) { return SendAll(bytes); }

  // Reads and throws away whatever comes until the server closes the connection, then closes
  // its own end; false when the server's end is still open after `timeoutMs`.
  bool WaitClosed(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char chunk[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      if (recv(fd_, chunk, sizeof(chunk), 0) <= 0) {
        close(fd_);
        fd_ = -1;
        return true;
      }
    }
    return false;
  }

  // One binary frame, masked as a client must (with a zero key, which leaves the bytes as they are).
  bool SendBinary(const std::string& payload) { return SendFrame(0x2, payload); }

  // Any frame: `opcode` with the final bit when `final`; masked with a zero key.
  bool SendFrame(uint8_t opcode, const std::string& payload, bool final = true) {
    std::string frame;
    frame.push_back(static_cast<char>((final ? 0x80 : 0) | opcode));
    if (payload.size() < 126) {
      frame.push_back(static_cast<char>(0x80 | payload.size()));
    } else if (payload.size() <= 0xffff) {
      frame.push_back(static_cast<char>(0x80 | 126));
      frame.push_back(static_cast<char>(payload.size() >> 8));
      frame.push_back(static_cast<char>(payload.size() & 0xff));
    } else {
      frame.push_back(static_cast<char>(0x80 | 127));
      for (int shift = 56; shift >= 0; shift -= 8)
        frame.push_back(static_cast<char>((payload.size() >> shift) & 0xff));
    }
    frame.append(4, '\0');
    frame += payload;
    return SendAll(frame);
  }

 private:
  bool SendAll(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  bool ReadExactly(std::string& out, size_t count, int timeoutMs) {
    while (out.size() < count) {
      pollfd wait{fd_, POLLIN, 0};
      if (poll(&wait, 1, timeoutMs) <= 0) return false;
      char bytes[4096];
      const ssize_t n = recv(fd_, bytes, std::min(sizeof(bytes), count - out.size()), 0);
      if (n <= 0) return false;
      out.append(bytes, static_cast<size_t>(n));
    }
    return true;
  }

  int fd_ = -1;
};

}  // namespace wabah::socket_test
