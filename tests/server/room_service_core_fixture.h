/*
 * Drives a RoomServiceCore without sockets or real time. Helpers such as Hello, Create and Join
 * feed client messages and the fixture's `now` straight into the core, which answers through
 * RecordingOutput; that class copies deliveries, refusals and closes into plain vectors. Lookups
 * by connection walk those vectors, and Describe turns messages into lines so that whole sequences
 * compare. Advance changes only `now`: the core learns the new time with the next call that passes
 * it. Clear drops what earlier steps recorded, so later lookups see only what came after it.
 */
#pragma once

// A room service core driven by hand: a recording output, a hand-moved clock, and helpers that
// say hello, create and join the way a peer would.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "net/wire_messages.h"
#include "server/core/local_room_directory.h"
#include "server/core/room_service_core.h"

namespace wabah::server::testing {

using Lines = std::vector<std::string>;

// One line per message, naming what tests compare; stream items show their sequence number.
inline std::string Describe(const net::ServerMessage& message) {
  auto replayed = [](bool flag) { return flag ? std::string(" replayed") : std::string(); };
  // The lambda is compiled once per message type, and `if constexpr` discards the branches that do
  // not match, so each branch can read fields only its own type has. The stated return type is
  // needed because some branches return a literal and others a string.
  return std::visit(
      [&](const auto& m) -> std::string {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, net::Welcome>) {
          return "Welcome " + m.region;
        } else if constexpr (std::is_same_v<T, net::Joined>) {
          return "Joined as " + std::to_string(m.localActor) + " master " + std::to_string(m.room.master) +
                 (m.rejoined ? " rejoined" : "");
        } else if constexpr (std::is_same_v<T, net::OperationFailed>) {
          return "Failed " + std::to_string(static_cast<int>(m.code));
        } else if constexpr (std::is_same_v<T, net::Refused>) {
          return "Refused " + std::to_string(static_cast<int>(m.code));
        } else if constexpr (std::is_same_v<T, net::PlayerEntered>) {
          return "PlayerEntered " + std::to_string(m.player.actor) + " " + m.player.nickname +
                 (m.returned ? " returned" : "");
        } else if constexpr (std::is_same_v<T, net::PlayerLeft>) {
          return "PlayerLeft " + std::to_string(m.actor) + (m.inactive ? " inactive" : "");
        } else if constexpr (std::is_same_v<T, net::MasterChanged>) {
          return "MasterChanged " + std::to_string(m.master);
        } else if constexpr (std::is_same_v<T, net::RoomOptionsChanged>) {
          return "RoomOptionsChanged";
        } else if constexpr (std::is_same_v<T, net::NicknameChanged>) {
          return "NicknameChanged " + std::to_string(m.actor) + " " + m.nickname;
        } else if constexpr (std::is_same_v<T, net::ActionDelivered>) {
          return "#" + std::to_string(m.sequence) + " " + m.name + " from " + std::to_string(m.sender) +
                 replayed(m.replayed);
        } else if constexpr (std::is_same_v<T, net::SceneSwitched>) {
          return "#" + std::to_string(m.sequence) + " scene " + std::to_string(m.sceneIndex) + " from " +
                 std::to_string(m.sender) + replayed(m.replayed);
        } else if constexpr (std::is_same_v<T, net::ObjectCreated>) {
          return "#" + std::to_string(m.sequence) + " created " + m.path + " by " +
                 std::to_string(m.creator) + replayed(m.replayed);
        } else if constexpr (std::is_same_v<T, net::ObjectsDestroyed>) {
          return "#" + std::to_string(m.sequence) + " destroyed objects of " + std::to_string(m.owner);
        } else if constexpr (std::is_same_v<T, net::LeftRoom>) {
          return "LeftRoom";
        } else if constexpr (std::is_same_v<T, net::Sequenced>) {
          return "Sequenced #" + std::to_string(m.sequence);
        } else if constexpr (std::is_same_v<T, net::CaughtUp>) {
          return "CaughtUp #" + std::to_string(m.sequence);
        } else if constexpr (std::is_same_v<T, net::TablesDiffer>) {
          // Each actor brings its own leading space, so an empty list leaves just the sequence
          // number, and actors 2 and 3 give "TablesDiffer #5 2 3".
          std::string actors;
          for (auto actor : m.actors) actors += " " + std::to_string(actor);
          return "TablesDiffer #" + std::to_string(m.sequence) + actors;
        } else {
          // This branch takes every type not named above. A new message type with no
          // `clientTimeUs` fails to compile here until it gets its own branch.
          return "Pong " + std::to_string(m.clientTimeUs);
        }
      },
      message);
}

class RecordingOutput : public CoreOutput {
 public:
  struct Delivery {
    std::vector<ConnectionId> to;
    net::ServerMessage message;
  };
  struct RefusalRecord {
    ConnectionId connection;
    net::ErrorCode code;
    std::string reason;
  };
  struct CloseRecord {
    ConnectionId connection;
    std::string reason;
  };

  void Deliver(std::span<const ConnectionId> recipients, const net::ServerMessage& message) override {
    // The recipients are copied because the span only borrows the caller's list. One call makes
    // one entry, however many connections it goes to.
    deliveries.push_back({{recipients.begin(), recipients.end()}, message});
  }
  void Refusal(ConnectionId connection, net::ErrorCode code, std::string_view reason) override {
    refusals.push_back({connection, code, std::string(reason)});
  }
  void Close(ConnectionId connection, std::string_view reason) override {
    closes.push_back({connection, std::string(reason)});
  }
  void Notice(std::string_view line) override { notices.emplace_back(line); }
  bool PacesOutput() const override { return pacing; }
  void AwaitDrain(ConnectionId connection) override { awaitingDrain.push_back(connection); }

  // Everything `connection` received, in order.
  std::vector<net::ServerMessage> To(ConnectionId connection) const {
    std::vector<net::ServerMessage> messages;
    for (const auto& delivery : deliveries) {
      for (ConnectionId id : delivery.to) {
        // A connection listed twice in one delivery shows up twice here, so a duplicate send is
        // visible to the tests.
        if (id == connection) messages.push_back(delivery.message);
      }
    }
    return messages;
  }

  template <class T>
  std::vector<T> Of(ConnectionId connection) const {
    std::vector<T> messages;
    for (const auto& message : To(connection)) {
      if (const T* typed = std::get_if<T>(&message)) messages.push_back(*typed);
    }
    return messages;
  }

  // What `connection` received, one line per message; only messages of kind T when given.
  Lines Heard(ConnectionId connection) const {
    Lines lines;
    for (const auto& message : To(connection)) lines.push_back(Describe(message));
    return lines;
  }

  template <class T>
  Lines Heard(ConnectionId connection) const {
    Lines lines;
    for (const auto& message : To(connection)) {
      if (std::holds_alternative<T>(message)) lines.push_back(Describe(message));
    }
    return lines;
  }

  // Keeps the recipients with each message, unlike Of, so a test can see which connections were
  // served by the same call.
  template <class T>
  std::vector<Delivery> DeliveriesOf() const {
    std::vector<Delivery> matching;
    for (const auto& delivery : deliveries) {
      if (std::holds_alternative<T>(delivery.message)) matching.push_back(delivery);
    }
    return matching;
  }

  // `notices` and `pacing` stay as they are. Restart calls this, so a fixture that turned pacing
  // on keeps it with the new core.
  void Clear() {
    deliveries.clear();
    refusals.clear();
    closes.clear();
    awaitingDrain.clear();
  }

  std::vector<Delivery> deliveries;
  std::vector<RefusalRecord> refusals;
  std::vector<CloseRecord> closes;
  std::vector<std::string> notices;
  bool pacing = false;  // like the network front: replays go out in pieces, on AwaitDrain and Drained
  std::vector<ConnectionId> awaitingDrain;
};

class RoomServiceCoreTest : public ::testing::Test {
 protected:
  RoomServiceCoreTest() { Restart(ServiceLimits{}); }

  // A fresh core with other limits (and a memory budget shared with other cores when given);
  // connections and rooms of the old one are gone.
  void Restart(ServiceLimits limits, std::shared_ptr<KeptBytes> kept = nullptr) {
    // The old core goes first because it was given the directory that the next line replaces. The
    // clock and `nextConnection` carry on, so ids of the old core are not handed out again.
    core.reset();
    directory = std::make_unique<LocalRoomDirectory>();
    output.Clear();
    // The fixed seed makes the core's random choices repeat from run to run.
    core = std::make_unique<RoomServiceCore>(
        CoreSettings{.limits = limits, .region = "eu", .randomSeed = 7, .keptBytes = std::move(kept)}, *directory,
        output);
  }

  void Advance(std::chrono::milliseconds step) { now += step; }

  // Derived from the id alone, so each connection is its own user, and a test can work out an
  // earlier connection's key to come back as the same user. Connection 12 gets the number 1000012.
  static std::string KeyOf(ConnectionId connection) {
    return "secret-key-" + std::to_string(1000000 + connection);
  }

  // Opens without a hello, for tests of the time before one; Hello builds on it.
  ConnectionId Open(std::string_view address = {}) {
    const ConnectionId id = nextConnection++;
    core->Open(id, now, address);
    return id;
  }

  ReceiveResult Send(ConnectionId connection, net::ClientMessage message) {
    return core->Receive(connection, message, now);
  }

  // A connection that has said hello with its own key (or `key`, to stand for the same user).
  ConnectionId Hello(const std::string& nickname, std::string key = {}, std::string_view address = {}) {
    // An empty key means the connection's own, so a test cannot send an empty key through this
    // helper.
    const ConnectionId id = Open(address);
    Send(id, net::Hello{net::kProtocolVersion, key.empty() ? KeyOf(id) : key, nickname});
    return id;
  }

  ConnectionId Create(const std::string& room, net::RoomOptions options = {},
                      const std::string& nickname = "Ana") {
    const ConnectionId id = Hello(nickname);
    Send(id, net::CreateRoom{room, options});
    // ASSERT is not possible in a function that returns a value, so after a failure the test runs
    // on with an id that is in no room.
    EXPECT_EQ(output.Of<net::Joined>(id).size(), 1u) << "create of " << room << " failed";
    return id;
  }

  ConnectionId Join(const std::string& room, const std::string& nickname = "Bo") {
    const ConnectionId id = Hello(nickname);
    Send(id, net::JoinRoom{room});
    EXPECT_EQ(output.Of<net::Joined>(id).size(), 1u) << "join of " << room << " failed";
    return id;
  }

  void Act(ConnectionId sender, net::ActionTarget target, const std::string& name, net::ActionArgs args = {},
           net::ViewId view = 1) {
    // The core's result is dropped; a test sees a refusal through RefusedCodes.
    Send(sender, net::SendAction{view, name, target, std::move(args)});
  }

  // Names of the actions `connection` received, replayed ones marked with a leading '*'.
  std::vector<std::string> ActionsTo(ConnectionId connection) const {
    std::vector<std::string> names;
    for (const auto& action : output.Of<net::ActionDelivered>(connection)) {
      names.push_back((action.replayed ? "*" : "") + action.name);
    }
    return names;
  }

  // Sees only failures recorded since the last Clear; empty when there were none.
  std::optional<net::OperationFailed> LastFailure(ConnectionId connection) const {
    auto failures = output.Of<net::OperationFailed>(connection);
    if (failures.empty()) return std::nullopt;
    return failures.back();
  }

  // Reads the Refused messages delivered to the client, not the `refusals` that the core reports
  // through Refusal.
  std::vector<net::ErrorCode> RefusedCodes(ConnectionId connection) const {
    std::vector<net::ErrorCode> codes;
    for (const auto& refused : output.Of<net::Refused>(connection)) codes.push_back(refused.code);
    return codes;
  }

  std::unique_ptr<LocalRoomDirectory> directory;
  RecordingOutput output;
  // Declared after the directory and the output it was given, so it is destroyed before them.
  std::unique_ptr<RoomServiceCore> core;
  TimePoint now = TimePoint{} + std::chrono::hours(1);
  ConnectionId nextConnection = 1;
};

}  // namespace wabah::server::testing
