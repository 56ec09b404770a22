// The native WebSocket transport against the real server and against nothing at all.

#include "net/native/web_socket_transport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/wire_codec.h"
#include "socket/http_client.h"
#include "socket/server_process.h"

namespace wabah::socket_test {
namespace {

using namespace std::chrono_literals;

// Every event in order, as one line each.
class EventLog final : public net::TransportEvents {
 public:
  void OnTransportOpen() override { lines.push_back("open"); }
  void OnTransportFrame(std::string_view frame) override {
    std::vector<net::ServerMessage> messages;
    net::DecodeServerFrame(frame, messages);
    for (const auto& message : messages) lines.push_back("message " + std::to_string(message.index()));
  }
  void OnTransportClosed(std::string_view reason) override {
    lines.push_back("closed");
    reasons.emplace_back(reason);
  }

  std::vector<std::string> lines;
  std::vector<std::string> reasons;
};

// Polls until `count` events have arrived or the deadline passes.
bool PollFor(net::WebSocketTransport& transport, EventLog& log, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (log.lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    transport.WaitForEvents(10ms);
    transport.Poll(log);
  }
  return log.lines.size() >= count;
}

TEST(WebSocketTransport, AConnectionThatCannotBeMadeIsReportedClosedOnce) {
  // A port that was just free: bind, read the number, close.
  ServerProcess probe({});
  ASSERT_TRUE(probe.Started()) << probe.Error();
  const std::string unused = "ws://127.0.0.1:" + std::to_string(probe.Port()) + "/ws";
  probe.Stop();

  for (const std::string& url :
       {unused, std::string("http://127.0.0.1/ws"), std::string("ws://"), std::string("ws://[::1/ws")}) {
    SCOPED_TRACE(url);
    net::WebSocketTransport transport;
    EventLog log;
    transport.Connect(url);
    ASSERT_TRUE(PollFor(transport, log, 1));
    transport.WaitForEvents(50ms);
    transport.Poll(log);
    EXPECT_EQ(log.lines, std::vector<std::string>{"closed"});
  }
}

TEST(WebSocketTransport, ConnectsSendsInOrderClosesAndConnectsAgain) {
  ServerProcess server({"--threads", "2"});
  ASSERT_TRUE(server.Started()) << server.Error();
  net::WebSocketTransport transport;
  EventLog log;

  transport.Send(net::EncodeFrame(net::ClientMessage{net::Ping{1}}));  // not open yet: dropped
  transport.Connect(server.WebSocketUrl());
  ASSERT_TRUE(PollFor(transport, log, 1));
  transport.Send(
      net::EncodeFrame(net::ClientMessage{net::Hello{net::kProtocolVersion, std::string(32, 'k'), "t"}}));
  ASSERT_TRUE(PollFor(transport, log, 2));
  const auto pingSentAt = std::chrono::steady_clock::now();
  transport.Send(net::EncodeFrame(net::ClientMessage{net::Ping{2}}));
  // The pong's time is when it came in, not when it was polled.
  ASSERT_TRUE(transport.WaitForEvents(5s));
  std::this_thread::sleep_for(30ms);
  const auto polledAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(PollFor(transport, log, 3));
  EXPECT_GE(transport.EventTime(), pingSentAt);
  EXPECT_LE(transport.EventTime(), polledAt - 20ms);
  transport.Close();
  ASSERT_TRUE(PollFor(transport, log, 4));
  const std::string welcome = "message " + std::to_string(net::ServerMessage(net::Welcome{}).index());
  const std::string pong = "message " + std::to_string(net::ServerMessage(net::Pong{}).index());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"open", welcome, pong, "closed"}));

  // Connecting while connected abandons the first connection without a word from it.
  log.lines.clear();
  transport.Connect(server.WebSocketUrl());
  ASSERT_TRUE(PollFor(transport, log, 1));
  transport.Connect(server.WebSocketUrl());
  ASSERT_TRUE(PollFor(transport, log, 2));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"open", "open"}));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::string metrics;
  while (std::chrono::steady_clock::now() < deadline) {
    metrics = HttpGet(server.Port(), "/metrics").value_or(HttpResponse{}).body;
    if (metrics.find("\nwabah_connections 1\n") != std::string::npos) break;
  }
  EXPECT_NE(metrics.find("\nwabah_connections 1\n"), std::string::npos) << metrics;
}

TEST(WebSocketTransport, TheCloseReasonSaysWhichSideEndedTheConnection) {
  ServerProcess server({"--threads", "2"});
  ASSERT_TRUE(server.Started()) << server.Error();
  const std::string failed = "message " + std::to_string(net::ServerMessage(net::OperationFailed{}).index());
  struct Case {
    const char* what;
    std::function<void(net::WebSocketTransport&)> end;
    std::vector<std::string> lines;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"the client closes",
       [](net::WebSocketTransport& transport) { transport.Close(); },
       {"open", "closed"},
       "closed by the client"},
      {"the server closes after a hello of another protocol version",
       [](net::WebSocketTransport& transport) {
         transport.Send(net::EncodeFrame(
             net::ClientMessage{net::Hello{net::kProtocolVersion + 1, std::string(32, 'k'), "t"}}));
       },
       {"open", failed, "closed"},
       "closed by the server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net::WebSocketTransport transport;
    EventLog log;
    transport.Connect(server.WebSocketUrl());
    ASSERT_TRUE(PollFor(transport, log, 1));
    c.end(transport);
    ASSERT_TRUE(PollFor(transport, log, c.lines.size()));
    EXPECT_EQ(log.lines, c.lines);
    EXPECT_EQ(log.reasons, std::vector<std::string>{c.reason});
  }
}

}  // namespace
}  // namespace wabah::socket_test
