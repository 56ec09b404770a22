/*
 * Lets a test act as one client of the server on the test's own thread. Sends go straight to the
 * transport, while incoming events reach the object only inside Poll, which passes it as the
 * listener. There the callbacks set the open and closed flags and append decoded messages to one
 * list, so nothing changes unless somebody pumps. The waiting calls loop over Poll, and the typed
 * requests are a send followed by such a wait.
 */
#pragma once

// A protocol-level peer over the native WebSocket transport: sends encoded client messages,
// records every server message it receives, and waits for messages with a deadline.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "net/native/web_socket_transport.h"
#include "net/wire_codec.h"
#include "net/wire_messages.h"

namespace wabah::socket_test {

using namespace std::chrono_literals;

inline constexpr auto kDeadline = 5s;

inline std::string NewUserKey() {
  // The generator is static, so it is seeded once per process and each call continues its
  // sequence.
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key(32, '0');
  for (char& c : key) c = kHex[random() % 16];
  return key;
}

class SocketPeer final : public net::TransportEvents {
 public:
  explicit SocketPeer(std::shared_ptr<net::NetworkThreads> threads, std::string key = NewUserKey())
      : transport_(net::WebSocketTransport::Options{.threads = std::move(threads)}), key_(std::move(key)) {}

  const std::string& Key() const { return key_; }
  bool IsOpen() const { return open_; }
  bool IsClosed() const { return closed_; }

  bool Connect(const std::string& url) {
    transport_.Connect(url);
    // A close ends the wait too, so a reported refusal does not use up the deadline; the final
    // open_ tells the two endings apart.
    return PumpUntil([&] { return open_ || closed_; }) && open_;
  }

  void Send(const net::ClientMessage& message) { transport_.Send(net::EncodeFrame(message)); }
  void SendFrame(std::string frame) { transport_.Send(std::move(frame)); }
  void Close() { transport_.Close(); }

  void Poll() { transport_.Poll(*this); }
  bool WaitForEvents(std::chrono::milliseconds timeout) { return transport_.WaitForEvents(timeout); }

  // Pumps this peer until `done` holds or the deadline passes.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kDeadline) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // Polling and testing come before the deadline check, so even a zero timeout gives the
      // condition one try.
      Poll();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      WaitForEvents(2ms);
    }
  }

  // The first message of type T not taken yet that `match` accepts; it is taken.
  template <class T>
  std::optional<T> Next(const std::function<bool(const T&)>& match = {},
                        std::chrono::milliseconds timeout = kDeadline) {
    std::optional<T> found;
    PumpUntil(
        [&] {
          // The scan starts at the oldest entry each time, so order between types does not matter:
          // after a Welcome and a Joined, asking for Joined first leaves the Welcome to be taken
          // later. On a timeout nothing is taken.
          for (auto& entry : received_) {
            if (entry.taken) continue;
            const T* message = std::get_if<T>(&entry.message);
            if (message && (!match || match(*message))) {
              entry.taken = true;
              found = *message;
              return true;
            }
          }
          return false;
        },
        timeout);
    return found;
  }

  template <class T>
  size_t CountOf() const {
    return static_cast<size_t>(std::count_if(received_.begin(), received_.end(), [](const Entry& entry) {
      return std::holds_alternative<T>(entry.message);
    }));
  }

  const std::vector<net::ServerMessage> Received() const {
    std::vector<net::ServerMessage> all;
    for (const auto& entry : received_) all.push_back(entry.message);
    return all;
  }

  // Every action received so far, in arrival order.
  std::vector<net::ActionDelivered> Actions() const {
    std::vector<net::ActionDelivered> actions;
    for (const auto& entry : received_) {
      if (const auto* action = std::get_if<net::ActionDelivered>(&entry.message)) actions.push_back(*action);
    }
    return actions;
  }

  // Opens, says hello and waits for the welcome.
  std::optional<net::Welcome> ConnectAndGreet(const std::string& url, const std::string& nickname) {
    if (!Connect(url)) return std::nullopt;
    Send(net::Hello{net::kProtocolVersion, key_, nickname});
    return Next<net::Welcome>();
  }

  std::optional<net::Joined> Create(const std::string& room, net::RoomOptions options = {}) {
    Send(net::CreateRoom{room, std::move(options)});
    return Next<net::Joined>();
  }

  std::optional<net::Joined> Join(const std::string& room) {
    Send(net::JoinRoom{room});
    return Next<net::Joined>();
  }

  void OnTransportOpen() override { open_ = true; }

  void OnTransportFrame(std::string_view frame) override {
    std::vector<net::ServerMessage> messages;
    if (const auto error = net::DecodeServerFrame(frame, messages)) {
      // This marks the test as failed without stopping it, and whatever reached messages is still
      // recorded below.
      ADD_FAILURE() << "the server sent a frame that does not decode: " << error->reason;
    }
    for (auto& message : messages) received_.push_back({std::move(message), false});
  }

  void OnTransportClosed(std::string_view reason) override {
    closed_ = true;
    closeReason_ = reason;
  }

 private:
  struct Entry {
    net::ServerMessage message;
    // Taken entries stay in the list, so CountOf, Received and Actions cover the whole history
    // while Next returns each message once.
    bool taken;
  };

  net::WebSocketTransport transport_;
  std::string key_;
  bool open_ = false;
  bool closed_ = false;
  std::string closeReason_;
  std::vector<Entry> received_;
};

// Pumps several peers until `done` holds or the deadline passes.
inline bool PumpAll(std::initializer_list<SocketPeer*> peers, const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = kDeadline) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Every peer is polled before the condition is tested, as it may depend on any of them. The
    // pause below listens to the first peer alone, so it is kept to 1 ms, and the list must not be
    // empty.
    for (auto* peer : peers) peer->Poll();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    (*peers.begin())->WaitForEvents(1ms);
  }
}

inline net::SendAction Action(std::string name, net::ActionTarget target, net::ActionArgs args = {},
                              net::ViewId view = 1) {
  return net::SendAction{view, std::move(name), target, std::move(args)};
}

}  // namespace wabah::socket_test
