/*
 * Checks the curl HTTP client over real loopback sockets. A small server answers one connection
 * from its own thread, while the fixture posts through the App and runs frames on the test thread
 * until the completion has fired. Together they cover the bytes sent, the texts for error statuses
 * and a body cut short, and a refused connection.
 */
#include "platform/curl_http_client.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/app.h"

namespace wabah::platform {
namespace {

using ::testing::HasSubstr;

// Answers one connection on 127.0.0.1 with fixed bytes, then closes it; keeps what it received.
class OneShotServer {
 public:
  explicit OneShotServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one, and getsockname below reads
    // back which it was.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last because Serve uses listener_. The socket is already listening, so a client may
    // connect before the thread reaches accept.
    thread_ = std::thread([this] { Serve(); });
  }
  // Serve blocks in accept until a client connects, so a server needs its one connection before it
  // goes out of scope. The join comes before the close because the thread may still be using the
  // listener.
  ~OneShotServer() {
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }

  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/v1/login/loginess"; }
  // Waits for the one connection to be served.
  const std::string& Received() {
    // The join also makes received_ ready to read, as the server thread has finished writing it.
    // Later calls find the thread already joined and just return the text.
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void Serve() {
    int connection = accept(listener_, nullptr, nullptr);
    char buffer[4096];
    // Read the head, then as much body as Content-Length announces.
    for (;;) {
      size_t headEnd = received_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        size_t lengthAt = received_.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; a request without that header counts as having
        // no body.
        size_t bodyLength = lengthAt == std::string::npos ? 0 : std::stoul(received_.substr(lengthAt + 16));
        // The 4 covers the blank line that ends the head: with the head ending at 100 and a body
        // of 33 bytes, reading stops once 137 bytes are in.
        if (received_.size() >= headEnd + 4 + bodyLength) break;
      }
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      // Zero means the client closed its side and a negative value means an error; the reply is
      // attempted in both cases.
      if (n <= 0) break;
      received_.append(buffer, static_cast<size_t>(n));
    }
    // With MSG_NOSIGNAL a client that has already gone gives an error here instead of a SIGPIPE,
    // which would by default end the whole test process.
    send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    close(connection);
  }

  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::string received_;
  std::thread thread_;
};

class CurlClient : public ::testing::Test {
 protected:
  CurlClient() { app.SetHttpClient(std::make_unique<CurlHttpClient>(5000)); }

  // Pumps frames until the completion ran or a generous budget runs out.
  std::optional<HttpResult> PostAndWait(const std::string& url, const std::string& body) {
    std::optional<HttpResult> result;
    std::thread::id completedOn;
    app.GetHttp().Post(
        {url, body, {{"Content-Type", "application/json"}, {"Access-Control-Allow-Origin", "*"}}},
        [&](const HttpResult& r) {
          result = r;
          // Noted inside the completion so that the check below can tell which thread ran it.
          completedOn = std::this_thread::get_id();
        });
    // Completions are delivered by frames, so waiting alone would not be enough. 1000 steps with
    // 10 ms pauses allow roughly ten seconds, after which the result stays empty and the callers'
    // ASSERT_TRUE fails.
    for (int step = 0; step < 1000 && !result; ++step) {
      app.Frame(0.01f);
      if (!result) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (result) {
      EXPECT_EQ(completedOn, std::this_thread::get_id()) << "completions run on the main thread";
    }
    return result;
  }

  App app{1};
};

TEST_F(CurlClient, PostsBodyAndHeadersAndReturnsTheResponseText) {
  // Content-Length has to match the body exactly: {"token":"abc"} is 15 bytes.
  OneShotServer server(
      "HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n{\"token\":\"abc\"}");
  auto result = PostAndWait(server.Url(), R"({"UserId":"u","Password":"p\"w"})");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->error, "");
  EXPECT_EQ(result->text, "{\"token\":\"abc\"}");
  EXPECT_THAT(server.Received(), HasSubstr("POST /api/v1/login/loginess HTTP/1.1\r\n"));
  EXPECT_THAT(server.Received(), HasSubstr("\r\nContent-Type: application/json\r\n"));
  EXPECT_THAT(server.Received(), HasSubstr("\r\nAccess-Control-Allow-Origin: *\r\n"));
  // The body must follow the blank line directly and keep its backslash, so it is sent as given,
  // without further escaping.
  EXPECT_THAT(server.Received(), HasSubstr("\r\n\r\n{\"UserId\":\"u\",\"Password\":\"p\\\"w\"}"));
}

TEST_F(CurlClient, FailuresCarryTheTextsTheGameTellsApart) {
  struct Case {
    const char* reply;
    int status;
    const char* error;
  };
  // The last reply announces 100 bytes but sends 9. Its status stays 200 and yet Failed() must be
  // true, so the status alone does not decide success.
  const Case cases[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 404,
       "HTTP/1.1 404 Not Found"},
      {"HTTP/1.1 400 Bad Request\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno", 400,
       "HTTP/1.1 400 Bad Request"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\ncut short", 200,
       "Failed to receive data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A new server for each case, since one answers a single connection.
    OneShotServer server(c.reply);
    auto result = PostAndWait(server.Url(), "{}");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->error, c.error);
    EXPECT_TRUE(result->Failed());
  }
}

TEST_F(CurlClient, RefusedConnectionIsANetworkError) {
  int port;
  {
    // A port that was just free and is closed again.
    OneShotServer probe("HTTP/1.1 204 No Content\r\n\r\n");
    port = probe.Port();
    // Gives the probe the connection it waits for; without it the destructor's join would not
    // return. The reply itself does not matter.
    PostAndWait(probe.Url(), "");
  }
  auto result = PostAndWait("http://127.0.0.1:" + std::to_string(port) + "/", "{}");
  ASSERT_TRUE(result);
  // No response arrived, so there is no HTTP status to report and it stays 0.
  EXPECT_EQ(result->status, 0);
  EXPECT_EQ(result->error, "Cannot connect to destination host");
}

}  // namespace
}  // namespace wabah::platform
