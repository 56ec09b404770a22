// wabah-server with a certificate: HTTPS and WSS on one port, over real sockets, with a
// certificate the test makes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/wire_codec.h"
#include "socket/http_client.h"
#include "socket/server_process.h"
#include "socket/test_certificate.h"
#include "socket/tls_test_client.h"

namespace wabah::socket_test {
namespace {

// A room-service client over WSS, written out by hand.
class WssClient {
 public:
  // Call this once before Send or Next: it makes the TLS connection and asks for the WebSocket
  // upgrade, and true means the server answered 101.
  bool Open(uint16_t port) {
    if (!tls_.Connect(port)) return false;
    if (!tls_.Send("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"))
      return false;
    if (!tls_.ReadUntil(received_,
                        [](const std::string& r) { return r.find("\r\n\r\n") != std::string::npos; }))
      return false;
    const bool switched = received_.rfind("HTTP/1.1 101", 0) == 0;
    // Only the header block goes, up to and including its blank line. The same read may already
    // hold the start of the first frame, which ReadFrame must find here.
    received_.erase(0, received_.find("\r\n\r\n") + 4);
    return switched;
  }

  // Encodes all messages back to back into one masked binary frame. The payload must stay below
  // 65536 bytes, as at most two length bytes are written.
  bool Send(const std::vector<net::ClientMessage>& messages) {
    std::string payload;
    for (const auto& message : messages) net::AppendMessage(payload, message);
    std::string frame;
    frame.push_back(static_cast<char>(0x82));
    if (payload.size() < 126) {
      frame.push_back(static_cast<char>(0x80 | payload.size()));
    } else {
      // 126 announces a two-byte length, high byte first: a payload of 300 bytes gives 0x01, 0x2c.
      frame.push_back(static_cast<char>(0x80 | 126));
      frame.push_back(static_cast<char>(payload.size() >> 8));
      frame.push_back(static_cast<char>(payload.size() & 0xff));
    }
    // The mask bit set with the length promises four key bytes between the length and the payload.
    frame.append(4, '\0');
    return tls_.Send(frame + payload);
  }

  // The next server message of kind T, skipping others; none when the connection ends first.
  template <class T>
  std::optional<T> Next() {
    // One frame can decode to several messages, so those left from earlier frames are used up
    // before another is read. Messages passed over are dropped: a later call for their kind will
    // not find them.
    for (;;) {
      while (!messages_.empty()) {
        // Moved out before the erase, which would leave a reference to the front element pointing
        // at something else.
        auto message = std::move(messages_.front());
        messages_.erase(messages_.begin());
        if (auto* wanted = std::get_if<T>(&message)) return *wanted;
      }
      std::string payload;
      if (!ReadFrame(payload)) return std::nullopt;
      if (net::DecodeServerFrame(payload, messages_)) return std::nullopt;
    }
  }

 private:
  bool ReadFrame(std::string& payload) {
    size_t length = 0;
    size_t header = 2;
    // Runs again after each chunk, so length and header are worked out afresh from the bytes so
    // far, and hold their final values once it returns true.
    const bool whole = tls_.ReadUntil(received_, [&](const std::string& r) {
      if (r.size() < 2) return false;
      length = static_cast<uint8_t>(r[1]) & 0x7f;
      // The 7-bit length is the size itself up to 125; 126 means two more length bytes follow
      // (header of 4), 127 means eight (header of 10).
      header = length == 126 ? 4 : length == 127 ? 10 : 2;
      if (r.size() < header) return false;
      if (header > 2) {
        length = 0;
        for (size_t i = 2; i < header; ++i) length = length << 8 | static_cast<uint8_t>(r[i]);
      }
      return r.size() >= header + length;
    });
    if (!whole) return false;
    payload = received_.substr(header, length);
    // Bytes past this frame belong to the next one and stay.
    received_.erase(0, header + length);
    return true;
  }

  TlsTestClient tls_;
  std::string received_;
  std::vector<net::ServerMessage> messages_;
};

class TlsFront : public ::testing::Test {
 protected:
  // Called by the tests rather than from SetUp, because one of them starts its own servers with
  // bad arguments.
  void StartServer() {
    ASSERT_TRUE(certificate_.Made()) << "openssl could not make a certificate";
    server_ = std::make_unique<ServerProcess>(std::vector<std::string>{"--tls-cert", certificate_.Certificate(), "--tls-key",
                                                                       certificate_.Key(), "--threads", "4",
                                                                       "--connections-per-thread", "1"});
    ASSERT_TRUE(server_->Started()) << server_->Error();
  }

  TestCertificate certificate_{"127.0.0.1"};
  // Declared after certificate_, so it is destroyed first and the server goes before its
  // certificate folder is removed.
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(TlsFront, HttpsAnswersOnThePortAndPlainHttpDoesNot) {
  StartServer();
  TlsTestClient client;
  ASSERT_TRUE(client.Connect(server_->Port()));
  ASSERT_TRUE(client.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  std::string answer;
  ASSERT_TRUE(
      client.ReadUntil(answer, [](const std::string& r) { return r.size() >= 2 && r.ends_with("ok"); }));
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer;
  // Keep-alive: a second request on the same connection.
  ASSERT_TRUE(client.Send("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  std::string metrics;
  ASSERT_TRUE(
      client.ReadUntil(metrics, [](const std::string& r) { return r.find("wabah_") != std::string::npos; }));
  // Plain HTTP to the TLS port must get no answer at all.
  EXPECT_EQ(HttpGet(server_->Port(), "/healthz"), std::nullopt);
}

// Two players over WSS in one room: the second is accepted on another thread and moves to the
// room's, with its TLS state; small actions and a large one reach both.
TEST_F(TlsFront, PlayersOverWssShareARoom) {
  StartServer();
  WssClient first;
  WssClient second;
  ASSERT_TRUE(first.Open(server_->Port()));
  ASSERT_TRUE(second.Open(server_->Port()));
  ASSERT_TRUE(first.Send(
      {net::Hello{net::kProtocolVersion, std::string(32, 'a'), "one"}, net::CreateRoom{"tls", {}}}));
  // The room must exist before the second player asks to join it.
  ASSERT_TRUE(first.Next<net::Joined>());
  ASSERT_TRUE(
      second.Send({net::Hello{net::kProtocolVersion, std::string(32, 'b'), "two"}, net::JoinRoom{"tls"}}));
  const auto joined = second.Next<net::Joined>();
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room.players.size(), 2u);
  for (int32_t k = 0; k < 50; ++k)
    ASSERT_TRUE(first.Send({net::SendAction{1, "RPC_Tls", net::ActionTarget::AllViaServer, {k}}}));
  // A frame of several TLS records: more than one read of the socket takes it in.
  const net::ActionArgs large(7, std::string(1000, 't'));
  // Three copies carry 3 * 7 * 1000 = 21000 bytes of text: more than the 16384 one TLS record
  // holds, yet within Send's two-byte length.
  const net::ClientMessage largeAction = net::SendAction{1, "RPC_Tls", net::ActionTarget::AllViaServer, large};
  ASSERT_TRUE(first.Send({largeAction, largeAction, largeAction}));
  for (auto* client : {&first, &second}) {
    // The sender gets its own actions back too, and both clients must see them in the order sent.
    for (int32_t k = 0; k < 50; ++k) {
      const auto action = client->Next<net::ActionDelivered>();
      ASSERT_TRUE(action) << k;
      EXPECT_EQ(std::get<int32_t>(action->args.at(0)), k);
    }
    for (int copy = 0; copy < 3; ++copy) {
      const auto action = client->Next<net::ActionDelivered>();
      ASSERT_TRUE(action) << copy;
      EXPECT_EQ(action->args, large);
    }
  }
}

TEST_F(TlsFront, AServerWithoutAUsableCertificateAndKeyDoesNotStart) {
  ASSERT_TRUE(certificate_.Made());
  const std::string certificate = certificate_.Certificate();
  const std::string key = certificate_.Key();
  const std::string missing = (certificate_.Folder() / "missing.pem").string();
  const std::vector<std::vector<std::string>> cases = {
      {"--tls-cert", certificate},
      {"--tls-key", key},
      {"--tls-cert", missing, "--tls-key", key},
      {"--tls-cert", key, "--tls-key", certificate},
  };
  // In turn: no key, no certificate, a certificate file that does not exist, and the two files
  // swapped.
  for (const auto& args : cases) {
    ServerProcess server(args);
    EXPECT_FALSE(server.Started()) << args[0] << " " << args[1];
  }
}

}  // namespace
}  // namespace wabah::socket_test
