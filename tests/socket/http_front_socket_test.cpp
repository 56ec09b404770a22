// The HTTP side of wabah-server over real sockets: health, metrics, static files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "socket/http_client.h"
#include "socket/server_process.h"
#include "socket/socket_peer.h"

namespace wabah::socket_test {
namespace {

namespace fs = std::filesystem;

// A web folder with a few files, and a secret next to it that must stay out of reach.
class WebFolder {
 public:
  // The process id and the counter together give each instance its own folder, so test processes
  // running side by side, or several fixtures in one process, do not overwrite each other's files.
  WebFolder()
      : base_(fs::temp_directory_path() /
              ("wabah-web-" + std::to_string(getpid()) + "-" + std::to_string(counter_++))) {
    // Creates the base folder, dist and js in one call. It has to come first, because Write opens
    // files without creating their parent folders.
    fs::create_directories(base_ / "dist" / "js");
    Write("dist/index.html", "<!doctype html><title>Wabah</title>");
    // The length is given because the content starts with a zero byte: built from the bare
    // literal, the string would end there and the file would be empty.
    Write("dist/wabah.wasm", std::string("\0asm\1\0\0\0", 8));
    Write("dist/js/app.js", "main();");
    Write("dist/style.css", "body{}");
    // A build's content-named file and the gzip copies made beside the files (the server sends
    // them as they are, so any bytes do).
    Write("dist/wabah.0123abcd.js", "hashed();");
    Write("dist/wabah.0123abcd.js.gz", "GZIP-OF-HASHED");
    Write("dist/index.html.gz", "GZIP-OF-INDEX");
    Write("secret.txt.gz", "GZIP-SECRET");
    fs::create_symlink(base_ / "secret.txt.gz", base_ / "dist" / "style.css.gz");
    Write("secret.txt", "TOP-SECRET");
    // This link and the folder link below have plain names inside dist but lead out of it, so a
    // check for ".." in the request target would not catch them.
    fs::create_symlink(base_ / "secret.txt", base_ / "dist" / "linked.txt");
    fs::create_directory_symlink(base_, base_ / "dist" / "up");
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor. remove_all
  // deletes links without following them, so "up", which points back at the base folder, causes no
  // loop.
  ~WebFolder() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  std::string Dist() const { return (base_ / "dist").string(); }

 private:
  // The stream is a temporary, so the file is flushed and closed by the end of the statement,
  // before a server can be asked for it. Binary mode keeps the bytes unchanged.
  void Write(const std::string& path, const std::string& content) {
    std::ofstream(base_ / path, std::ios::binary) << content;
  }

  static inline int counter_ = 0;
  fs::path base_;
};

class HttpFront : public ::testing::Test {
 protected:
  // Four threads are part of what the tests expect, in the per-thread samples and in
  // wabah_threads. On a second call the new process is constructed before the old ServerProcess is
  // destroyed, so the two overlap briefly.
  void StartServer(std::vector<std::string> args) {
    args.insert(args.end(), {"--threads", "4"});
    server_ = std::make_unique<ServerProcess>(std::move(args));
    ASSERT_TRUE(server_->Started()) << server_->Error();
  }

  // Without an answer the test is marked failed but goes on with an empty response, whose status 0
  // fails the caller's own checks instead of dereferencing nothing.
  HttpResponse Get(const std::string& target) {
    auto response = HttpGet(server_->Port(), target);
    EXPECT_TRUE(response) << "no HTTP answer to " << target;
    return response.value_or(HttpResponse{});
  }

  // Declared before server_ and so destroyed after it: the folder outlasts the ServerProcess that
  // was pointed at it.
  WebFolder web_;
  std::unique_ptr<ServerProcess> server_;
};

// The value of one sample of the exposition, -1 when missing.
double Sample(const std::string& metrics, const std::string& name) {
  std::istringstream lines(metrics);
  std::string line;
  while (std::getline(lines, line)) {
    // The trailing space makes the match cover the whole name, so a longer name with the same
    // beginning is passed over. Labels belong to the name and must be given exactly as printed.
    if (line.rfind(name + " ", 0) == 0) return std::stod(line.substr(name.size() + 1));
  }
  return -1;
}

TEST_F(HttpFront, HealthAndMetricsFollowTheRoomTraffic) {
  StartServer({"--static-dir", web_.Dist(), "--max-frame-bytes", "1024"});
  const auto health = Get("/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok");

  const auto before = Get("/metrics");
  EXPECT_EQ(before.status, 200);
  EXPECT_EQ(before.Header("content-type").rfind("text/plain", 0), 0u);
  // The request for the metrics is itself an open connection, yet this total stays 0: it counts
  // room peers, unlike the per-thread samples, which include the request.
  EXPECT_EQ(Sample(before.body, "wabah_connections"), 0);
  EXPECT_EQ(Sample(before.body, "wabah_rooms"), 0);

  auto threads = std::make_shared<net::NetworkThreads>(1);
  SocketPeer a(threads), b(threads);
  ASSERT_TRUE(a.ConnectAndGreet(server_->WebSocketUrl(), "a"));
  ASSERT_TRUE(b.ConnectAndGreet(server_->WebSocketUrl(), "b"));
  ASSERT_TRUE(a.Create("metered"));
  ASSERT_TRUE(b.Join("metered"));
  a.Send(Action("RPC_Hospital", net::ActionTarget::AllViaServer, {3}));
  // Waiting for the delivery here, and for the refusal below, makes sure the server has handled
  // both frames before its counters are read.
  ASSERT_TRUE(b.Next<net::ActionDelivered>());
  // 5000 bytes against the limit of 1024 set at the start. The connection survives the refusal, as
  // the count of 2 below shows.
  a.SendFrame(std::string(5000, 'x'));
  ASSERT_TRUE(a.Next<net::Refused>());

  const auto after = Get("/metrics").body;
  EXPECT_EQ(Sample(after, "wabah_connections"), 2);
  EXPECT_EQ(Sample(after, "wabah_rooms"), 1);
  EXPECT_EQ(Sample(after, "wabah_actions_received_total"), 1);
  // One action received becomes two deliveries, since the sender gets its own action back along
  // with the other peer.
  EXPECT_EQ(Sample(after, "wabah_deliveries_total"), 2);
  EXPECT_EQ(Sample(after, "wabah_refusals_total{reason=\"FrameTooLarge\"}"), 1);
  // A missing sample would read as -1, so expecting 0 also checks that a reason is listed before
  // it first occurs.
  EXPECT_EQ(Sample(after, "wabah_refusals_total{reason=\"TextTooLong\"}"), 0);
  EXPECT_GT(Sample(after, "process_resident_memory_bytes"), 1e6);
  EXPECT_GE(Sample(after, "wabah_threads"), 4);

  // Stopping is clean: SIGTERM ends the process with status 0.
  EXPECT_EQ(server_->Stop(), 0);
}

TEST_F(HttpFront, ConnectionsFillTheFirstThreadUntilItsShareAndJoinersFollowTheirRoom) {
  struct Case {
    const char* connectionsPerThread;
    // Connections on each of the four threads once three peers share a room and the metrics
    // request is accepted: the peers counted where their room lives, the request where it landed.
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"1500", {4, 0, 0, 0}},  // everything on the first thread; the other three stay asleep
      // One a thread: the joiners came over from threads 1 and 2. The listener picks a
      // connection's thread as the one before it arrives, when threads 0 to 2 held one each.
      {"1", {3, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connectionsPerThread);
    StartServer({"--connections-per-thread", c.connectionsPerThread});
    auto threads = std::make_shared<net::NetworkThreads>(1);
    SocketPeer a(threads), b(threads), d(threads);
    // The peers connect one after another, each waiting for its greeting, so the placement is
    // predictable. With a share of 1 they land on threads 0, 1 and 2, and the joins then gather
    // them on thread 0.
    ASSERT_TRUE(a.ConnectAndGreet(server_->WebSocketUrl(), "a"));
    ASSERT_TRUE(b.ConnectAndGreet(server_->WebSocketUrl(), "b"));
    ASSERT_TRUE(d.ConnectAndGreet(server_->WebSocketUrl(), "d"));
    ASSERT_TRUE(a.Create("placed"));
    ASSERT_TRUE(b.Join("placed"));
    ASSERT_TRUE(d.Join("placed"));

    const auto metrics = Get("/metrics").body;
    std::vector<double> counted;
    // A sample that is missing enters the list as -1 and so fails the comparison, which also shows
    // that idle threads are reported.
    for (int thread = 0; thread < 4; ++thread) {
      counted.push_back(Sample(metrics, "wabah_thread_connections{thread=\"" + std::to_string(thread) + "\"}"));
    }
    EXPECT_EQ(counted, c.expected);
    // The ratio depends on timing, so this asks no more than that the sample exists.
    EXPECT_GE(Sample(metrics, "wabah_thread_busy_ratio{thread=\"0\"}"), 0);
  }
}

TEST_F(HttpFront, StaticFilesCarryTheirTypeAndTheIsolationHeaders) {
  StartServer({"--static-dir", web_.Dist()});
  struct Case {
    std::string target;
    int status;
    std::string contentType;
    std::string body;
  };
  // The query in "?v=3" must not become part of the file name. The 404 and the health answer are
  // in the table because they too must carry the isolation headers.
  const std::vector<Case> cases = {
      {"/", 200, "text/html; charset=utf-8", "<!doctype html><title>Wabah</title>"},
      {"/wabah.wasm", 200, "application/wasm", std::string("\0asm\1\0\0\0", 8)},
      {"/js/app.js?v=3", 200, "text/javascript; charset=utf-8", "main();"},
      {"/style.css", 200, "text/css; charset=utf-8", "body{}"},
      {"/missing.png", 404, "text/plain; charset=utf-8", "not found\n"},
      {"/healthz", 200, "text/plain; charset=utf-8", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto response = Get(c.target);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.Header("content-type"), c.contentType);
    EXPECT_EQ(response.body, c.body);
    EXPECT_EQ(response.Header("cross-origin-opener-policy"), "same-origin");
    EXPECT_EQ(response.Header("cross-origin-embedder-policy"), "require-corp");
  }
  const auto head = HttpRequest(server_->Port(), "HEAD", "/wabah.wasm");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->Header("content-length"), "8");
  // HttpExchange takes whatever follows the blank line as the body, so an empty one means that the
  // 8 announced bytes were not sent.
  EXPECT_EQ(head->body, "");
}

TEST_F(HttpFront, GzipCopiesGoToClientsThatTakeThemAndOnlyHashedNamesAreKeptForGood) {
  StartServer({"--static-dir", web_.Dist()});
  struct Case {
    std::string target;
    std::string acceptEncoding;
    std::string body;
    std::string contentEncoding;
    std::string cacheControl;
  };
  // max-age is in seconds: 365 days of 86400 seconds make 31536000.
  const std::string forGood = "public, max-age=31536000, immutable";
  // "gzip;q=0" names gzip in order to refuse it, so looking for the word alone would give the
  // wrong answer. app.js has no copy beside it and goes out plain even to a client that takes
  // gzip.
  const std::vector<Case> cases = {
      {"/", "gzip, deflate, br", "GZIP-OF-INDEX", "gzip", "no-cache"},
      {"/index.html", "br;q=1.0, gzip;q=0.8", "GZIP-OF-INDEX", "gzip", "no-cache"},
      {"/index.html", "", "<!doctype html><title>Wabah</title>", "", "no-cache"},
      {"/index.html", "gzip;q=0", "<!doctype html><title>Wabah</title>", "", "no-cache"},
      {"/index.html", "deflate, br", "<!doctype html><title>Wabah</title>", "", "no-cache"},
      {"/wabah.0123abcd.js", "gzip", "GZIP-OF-HASHED", "gzip", forGood},
      {"/wabah.0123abcd.js", "identity", "hashed();", "", forGood},
      {"/js/app.js", "gzip", "main();", "", "no-cache"},
      // A gzip copy that is a link out of the folder is not taken.
      {"/style.css", "gzip", "body{}", "", "no-cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " with [" + c.acceptEncoding + "]");
    // An empty entry sends no Accept-Encoding line at all, rather than one with an empty value.
    const auto response = HttpRequest(server_->Port(), "GET", c.target,
                                      c.acceptEncoding.empty() ? "" : "Accept-Encoding: " + c.acceptEncoding + "\r\n");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, c.body);
    EXPECT_EQ(response->Header("content-encoding"), c.contentEncoding);
    EXPECT_EQ(response->Header("cache-control"), c.cacheControl);
    // Expected on plain answers too, even for a file without a copy, so that a shared cache does
    // not hand one client's encoding to another.
    EXPECT_EQ(response->Header("vary"), "Accept-Encoding");
    // The length is that of the bytes sent: 13 for the copy of index.html, while x-decoded-length
    // below gives the 35 of the plain page.
    EXPECT_EQ(response->Header("content-length"), std::to_string(c.body.size()));
    if (!c.contentEncoding.empty()) EXPECT_FALSE(response->Header("x-decoded-length").empty());
  }
  const auto index = HttpRequest(server_->Port(), "GET", "/", "Accept-Encoding: gzip\r\n");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->Header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(index->Header("x-decoded-length"), "35");
}

TEST_F(HttpFront, NoRequestReachesAFileOutsideTheStaticFolder) {
  StartServer({"--static-dir", web_.Dist()});
  // Parent steps written plainly and percent-encoded, an encoded backslash, an encoded zero byte,
  // an invalid escape, links leading out, a double slash that could turn into an absolute path,
  // and a target without its leading slash.
  const std::vector<std::string> targets = {
      "/../secret.txt",
      "/js/../../secret.txt",
      "/%2e%2e/secret.txt",
      "/%2E%2E%2Fsecret.txt",
      "/js/%2e%2e/%2e%2e/secret.txt",
      "/..%5csecret.txt",
      "/index.html%00.png",
      "/%zz",
      "/linked.txt",
      "/up/secret.txt",
      "//etc/passwd",
      "secret.txt",
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    const auto response = HttpGet(server_->Port(), target);
    // A target the HTTP parser itself rejects closes the connection without an answer.
    if (!response) continue;
    // The same status as for a file that does not exist, so the answer does not reveal that
    // something is there.
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(response->body.find("TOP-SECRET"), std::string::npos);
  }
}

TEST_F(HttpFront, AMissingStaticFolderAnswersNotFoundWhileTheServiceRuns) {
  // StartServer also asserts that the process came up, so a missing folder must not stop the
  // start.
  StartServer({"--static-dir", web_.Dist() + "/does-not-exist"});
  EXPECT_EQ(Get("/").status, 404);
  EXPECT_EQ(Get("/healthz").status, 200);
  auto threads = std::make_shared<net::NetworkThreads>(1);
  SocketPeer peer(threads);
  // Room traffic has to work as well as the health check, so a peer goes through the whole
  // WebSocket greeting.
  EXPECT_TRUE(peer.ConnectAndGreet(server_->WebSocketUrl(), "still"));
}

}  // namespace
}  // namespace wabah::socket_test
