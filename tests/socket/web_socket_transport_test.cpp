// The native WebSocket transport, plain and over TLS, against the real server and against nothing
// at all.

#include "net/native/web_socket_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/wire_codec.h"
#include "socket/http_client.h"
#include "socket/server_process.h"
#include "socket/test_certificate.h"

namespace wabah::socket_test {
namespace {

using namespace std::chrono_literals;

// Every event in order, as one line each.
class EventLog final : public net::TransportEvents {
 public:
  void OnTransportOpen() override { lines.push_back("open"); }
  // One frame may decode to several messages, and each becomes a line of its own. The line holds
  // the message's index in the ServerMessage variant, not its contents, so a test compares kinds
  // and order. A frame that decodes to nothing adds no line and does not count towards PollFor.
  void OnTransportFrame(std::string_view frame) override {
    std::vector<net::ServerMessage> messages;
    net::DecodeServerFrame(frame, messages);
    for (const auto& message : messages) lines.push_back("message " + std::to_string(message.index()));
  }
  // The reason goes to its own list, so a close counts as one line and the tests can compare the
  // order of events apart from the wording.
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
  // The count is the total in the log, not the number of new events. After two logged events a
  // test asks for 3 to get the next one, and a count already reached returns true without polling.
  while (log.lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    // The short wait lets the deadline be checked again about every 10 ms, and its result does not
    // matter because Poll runs either way.
    transport.WaitForEvents(10ms);
    transport.Poll(log);
  }
  // One Poll may deliver more than was asked for, hence the comparison with >=. Surplus events
  // show up when the caller compares the whole log.
  return log.lines.size() >= count;
}

TEST(WebSocketTransport, AConnectionThatCannotBeMadeIsReportedClosedOnce) {
  // A port that was just free: bind, read the number, close.
  ServerProcess probe({});
  ASSERT_TRUE(probe.Started()) << probe.Error();
  const std::string unused = "ws://127.0.0.1:" + std::to_string(probe.Port()) + "/ws";
  // The port number has to be read before this stop, which leaves nothing listening there for the
  // first address below.
  probe.Stop();

  // The first address is well formed but has no listener. The others fail on the address itself: a
  // scheme that is not WebSocket, no host, plain or over TLS, and an IPv6 bracket that is never
  // closed.
  for (const std::string& url : {unused, std::string("http://127.0.0.1/ws"), std::string("ws://"),
                                 std::string("wss://"), std::string("ws://[::1/ws")}) {
    SCOPED_TRACE(url);
    net::WebSocketTransport transport;
    EventLog log;
    transport.Connect(url);
    ASSERT_TRUE(PollFor(transport, log, 1));
    // PollFor returns at the first event, so this extra wait and poll give a second "closed" the
    // chance to appear and fail the comparison.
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
  // The welcome is awaited before the ping goes out, so that the third event can be taken for the
  // pong.
  transport.Send(
      net::EncodeFrame(net::ClientMessage{net::Hello{net::kProtocolVersion, std::string(32, 'k'), "t"}}));
  ASSERT_TRUE(PollFor(transport, log, 2));
  // Taken before the send, so the pong cannot have arrived earlier than this.
  const auto pingSentAt = std::chrono::steady_clock::now();
  transport.Send(net::EncodeFrame(net::ClientMessage{net::Ping{2}}));
  // The pong's time is when it came in, not when it was polled.
  ASSERT_TRUE(transport.WaitForEvents(5s));
  // The pong is in before this sleep, so its arrival lies at least 30 ms before polledAt. A time
  // stamped during polling would be polledAt or later and break the upper bound, which leaves 10
  // ms of slack.
  std::this_thread::sleep_for(30ms);
  const auto polledAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(PollFor(transport, log, 3));
  EXPECT_GE(transport.EventTime(), pingSentAt);
  EXPECT_LE(transport.EventTime(), polledAt - 20ms);
  transport.Close();
  ASSERT_TRUE(PollFor(transport, log, 4));
  // The index is taken from a default-made message, so the expected line follows the variant if
  // its alternatives are reordered.
  const std::string welcome = "message " + std::to_string(net::ServerMessage(net::Welcome{}).index());
  const std::string pong = "message " + std::to_string(net::ServerMessage(net::Pong{}).index());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"open", welcome, pong, "closed"}));

  // Connecting while connected abandons the first connection without a word from it.
  log.lines.clear();
  // With the lines cleared the counts start again from 1, and the same transport object is used
  // after its close.
  transport.Connect(server.WebSocketUrl());
  ASSERT_TRUE(PollFor(transport, log, 1));
  transport.Connect(server.WebSocketUrl());
  // A "closed" from the abandoned connection would take a place in the log and spoil the
  // comparison with two opens.
  ASSERT_TRUE(PollFor(transport, log, 2));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"open", "open"}));
  // The server may notice the abandoned connection a little later, so its metrics are fetched
  // until they show one connection or five seconds pass.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::string metrics;
  while (std::chrono::steady_clock::now() < deadline) {
    metrics = HttpGet(server.Port(), "/metrics").value_or(HttpResponse{}).body;
    // The newlines on both sides make this match a whole line, so a value of 10 does not pass for
    // 1. A failed request leaves an empty body and is tried again.
    if (metrics.find("\nwabah_connections 1\n") != std::string::npos) break;
  }
  EXPECT_NE(metrics.find("\nwabah_connections 1\n"), std::string::npos) << metrics;
}

TEST(WebSocketTransport, TheCloseReasonSaysWhichSideEndedTheConnection) {
  ServerProcess server({"--threads", "2"});
  ASSERT_TRUE(server.Started()) << server.Error();
  const std::string failed = "message " + std::to_string(net::ServerMessage(net::OperationFailed{}).index());
  // Each case starts from an open connection, and `lines` is the whole expected log, including
  // that "open"; its size is also the count to wait for.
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
         // The version is one above the current one, so the server first answers with a failure
         // message and then closes, which gives three events instead of two.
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

// The server's certificate is checked for trust and for the host name the address gives, by name
// and by IP address; a connection that passes carries the room service as a plain one does.
TEST(WebSocketTransport, OverTlsOnlyATrustedCertificateForTheHostIsAccepted) {
  const TestCertificate local("wabah test", "DNS:localhost,IP:127.0.0.1");
  const TestCertificate elsewhere("wabah test", "DNS:elsewhere.example,IP:127.0.0.2");
  ASSERT_TRUE(local.Made() && elsewhere.Made()) << "openssl could not make the certificates";
  const auto serve = [](const TestCertificate& certificate) -> std::unique_ptr<const ServerProcess> {
    return std::make_unique<ServerProcess>(std::vector<std::string>{
        "--tls-cert", certificate.Certificate(), "--tls-key", certificate.Key(), "--threads", "2"});
  };
  // The cases below keep references to these servers, so the servers must outlive them.
  const auto localServer = serve(local);
  const auto elsewhereServer = serve(elsewhere);
  const ServerProcess plainServer({"--threads", "2"});
  for (const auto* server : {localServer.get(), elsewhereServer.get(), &plainServer})
    ASSERT_TRUE(server->Started()) << server->Error();

  const std::string welcome = "message " + std::to_string(net::ServerMessage(net::Welcome{}).index());
  struct Case {
    const char* what;
    const ServerProcess& server;
    const TestCertificate* trusted;  // the CA file; none: the system's store alone
    std::string host;
    std::string refusal;  // part of the close reason; empty: the connection works
  };
  const std::vector<Case> cases = {
      {"its own certificate as the CA file, by name", *localServer, &local, "localhost", ""},
      {"its own certificate as the CA file, by address", *localServer, &local, "127.0.0.1", ""},
      {"the system's store alone", *localServer, nullptr, "localhost", "certificate is not trusted"},
      {"another certificate as the CA file", *localServer, &elsewhere, "localhost",
       "certificate is not trusted"},
      {"trusted but for another name", *elsewhereServer, &elsewhere, "localhost",
       "certificate is not for localhost"},
      {"trusted but for another address", *elsewhereServer, &elsewhere, "127.0.0.1",
       "certificate is not for 127.0.0.1"},
      {"a server without TLS", plainServer, &local, "127.0.0.1", "TLS handshake with 127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net::WebSocketTransport::Options options;
    // Without a CA file `options.tls` keeps its default.
    if (c.trusted) {
      std::string error;
      options.tls = net::TlsClientContext::Make(c.trusted->Certificate(), error);
      ASSERT_TRUE(options.tls) << error;
    }
    net::WebSocketTransport transport(options);
    EventLog log;
    // The address is wss in every case, even for the plain server, where the handshake is what
    // fails. Its host is also the name the certificate is checked against.
    transport.Connect("wss://" + c.host + ":" + std::to_string(c.server.Port()) + "/ws");
    ASSERT_TRUE(PollFor(transport, log, 1));
    if (!c.refusal.empty()) {
      // A refused connection logs no "open" before its "closed".
      EXPECT_EQ(log.lines, std::vector<std::string>{"closed"});
      ASSERT_EQ(log.reasons.size(), 1u);
      EXPECT_THAT(log.reasons[0], ::testing::HasSubstr(c.refusal));
      continue;
    }
    // The welcome that answers this hello shows that frames pass both ways through TLS.
    transport.Send(
        net::EncodeFrame(net::ClientMessage{net::Hello{net::kProtocolVersion, std::string(32, 'k'), "t"}}));
    ASSERT_TRUE(PollFor(transport, log, 2));
    transport.Close();
    ASSERT_TRUE(PollFor(transport, log, 3));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"open", welcome, "closed"}));
    EXPECT_EQ(log.reasons, std::vector<std::string>{"closed by the client"});
  }
}

TEST(WebSocketTransport, ACaFileThatCannotBeLoadedIsRefusedUpFront) {
  const TestCertificate certificate("wabah test");
  ASSERT_TRUE(certificate.Made());
  // The first file does not exist; the second exists but holds a key instead of a certificate.
  // Both must give a null context and an error that names the file, before any transport is made.
  for (const std::string& file : {(certificate.Folder() / "missing.pem").string(), certificate.Key()}) {
    SCOPED_TRACE(file);
    std::string error;
    EXPECT_EQ(net::TlsClientContext::Make(file, error), nullptr);
    EXPECT_THAT(error, ::testing::HasSubstr("cannot load the CA file " + file));
  }
}

}  // namespace
}  // namespace wabah::socket_test
