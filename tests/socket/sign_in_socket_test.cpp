// The reference sign-in service of the real wabah-server: the sign-in panel of a native peer
// (libcurl) against it, answers that do not tell a wrong password from an unknown user,
// malformed and oversized bodies, the lockout with Retry-After, and the accounts commands.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/app.h"
#include "platform/button.h"
#include "platform/curl_http_client.h"
#include "platform/input_field.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "rooms/login_controller.h"
#include "scenes/sign_in_panel_builder.h"
#include "socket/http_client.h"
#include "socket/server_process.h"

namespace wabah::socket_test {
namespace {

namespace fs = std::filesystem;

// The quotes, backslash and two-byte UTF-8 character make the password pass through JSON escaping
// and standard input intact. Several tests search logs, metrics and the accounts file for
// "rahasia"; a new password must keep that word, or those searches prove nothing.
constexpr const char* kPassword = "kata \"rahasia\" \\ \xC3\xA9";

// The status stays -1 when the command did not exit normally. The output holds standard output and
// standard error together.
struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs wabah-server with `arguments` (already quoted for the shell), `input` on its standard input.
CommandResult RunServerCommand(const fs::path& folder, const std::string& arguments, const std::string& input) {
  const fs::path inputFile = folder / "input.txt";
  const fs::path outputFile = folder / "output.txt";
  // The temporary stream is flushed and closed at the end of this statement, so the command
  // started below reads the complete input.
  std::ofstream(inputFile, std::ios::binary) << input;
  // Single quotes keep the shell from splitting or expanding the paths, which must therefore
  // contain no single quote. "2>&1" has to follow the output redirection, or error messages would
  // miss the file.
  const std::string line = "'" + ServerBinary() + "' " + arguments + " < '" + inputFile.string() +
                           "' > '" + outputFile.string() + "' 2>&1";
  CommandResult result;
  const int status = std::system(line.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream text;
  // An empty output file sets the stream's fail bit here, but str() still returns an empty string.
  text << std::ifstream(outputFile).rdbuf();
  result.output = text.str();
  // Both files go away again because one test counts what is left in the folder.
  fs::remove(inputFile);
  fs::remove(outputFile);
  return result;
}

// Content-Length counts bytes, not characters, so it is right for UTF-8 passwords and is 0 for an
// empty body. The body is sent as given, which lets tests post broken JSON.
std::optional<HttpResponse> Post(uint16_t port, const std::string& body) {
  return HttpExchange(port, "POST /api/v1/login/loginess HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
}

// dump() escapes quotes and backslashes and writes the keys in sorted order: Body("sari", "kata")
// gives {"Password":"kata","UserId":"sari"}.
std::string Body(const std::string& user, const std::string& password) {
  return nlohmann::json{{"UserId", user}, {"Password", password}}.dump();
}

// Each test works in a folder of its own with one accounts file, shared by the accounts commands
// and the server. The destructor body removes the folder first; the server is stopped afterwards,
// when the member is destroyed.
class SignInServiceSocketTest : public ::testing::Test {
 protected:
  SignInServiceSocketTest() {
    // The process id and test name keep tests that run in parallel apart. A folder left by an
    // earlier process with the same id is cleared before use.
    folder = fs::temp_directory_path() / ("wabah-sign-in-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    accounts = (folder / "accounts.json").string();
  }
  ~SignInServiceSocketTest() override { fs::remove_all(folder); }

  // With the default input the command meets the end of standard input at once.
  CommandResult Accounts(const std::string& arguments, const std::string& input = "") {
    return RunServerCommand(folder, "accounts " + arguments + " --accounts '" + accounts + "'", input);
  }
  // A failed ASSERT returns from this helper only, not from the calling test. The same holds for
  // StartServer.
  void AddSari() {
    const auto added = Accounts("add sari --employee-id E-17 --full-name 'Sari Dewi'", std::string(kPassword) + "\n");
    ASSERT_EQ(added.status, 0) << added.output;
  }
  // ServerProcess puts the address and "--port 0" in front of these arguments, so tests can run
  // side by side without agreeing on a port.
  void StartServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--accounts", accounts, "--threads", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    server = std::make_unique<ServerProcess>(args);
    ASSERT_TRUE(server->Started()) << server->Error();
  }
  // Valid only once a server was created; before that the pointer is null.
  uint16_t Port() const { return server->Port(); }

  fs::path folder;
  std::string accounts;
  std::unique_ptr<ServerProcess> server;
};

TEST_F(SignInServiceSocketTest, ANativePeerSignsInThroughItsPanelAndOpensTheLobby) {
  AddSari();
  StartServer();
  platform::App app{5};
  app.SetHttpClient(std::make_unique<platform::CurlHttpClient>(5000));
  platform::SceneObject& lobby = app.GetScene().CreateObject("Lobby");
  // The lobby starts inactive, so finding it active at the end shows that the sign-in opened it.
  lobby.SetActive(false);
  scenes::BuildSignInPanel(app, {"http://127.0.0.1:" + std::to_string(Port()) + "/"}, lobby);
  app.Frame(0.0f);
  auto* login = rooms::LoginController::login(app);
  ASSERT_NE(login, nullptr);

  struct Case {
    std::string password;
    std::string message;
  };
  // The wrong password must come first: the panel has to survive a refusal, and it is gone after
  // the success.
  for (const Case& c : {Case{"wrong", "Invalid UserId or Password"}, Case{kPassword, "All Done"}}) {
    login->userField->SetText("sari");
    login->passwordField->SetText(c.password);
    app.GetScene().Find("SignInButton")->GetComponent<platform::Button>()->Click();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The request is followed frame by frame. If the deadline passes first, the message check
    // below reports it.
    while (login->RequestRunning() && std::chrono::steady_clock::now() < deadline) {
      app.Frame(0.01f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(login->feedbackMessage->GetText(), c.message);
  }
  EXPECT_TRUE(lobby.IsActive());
  EXPECT_EQ(app.GetScene().Find("LoginPanel"), nullptr);
  EXPECT_EQ(login->token.size(), 64u);
  EXPECT_EQ(login->employee_id, "E-17");
  EXPECT_EQ(login->full_name, "Sari Dewi");
  for (const auto& line : app.GetLog().Lines()) {
    EXPECT_EQ(line.find(login->token), std::string::npos) << line;
    // This part of the password has no character that JSON escapes, so it would be found in a
    // logged request body too.
    EXPECT_EQ(line.find("rahasia"), std::string::npos) << line;
  }
}

TEST_F(SignInServiceSocketTest, AWrongPasswordAndAnUnknownUserAnswerAlikeAndNothingIsCached) {
  AddSari();
  StartServer();
  // The wrong password is the first word of the real one, while the unknown user sends the real
  // password. Equal status and body then give no hint which user ids exist.
  const auto wrong = Post(Port(), Body("sari", "kata"));
  const auto unknown = Post(Port(), Body("nobody", kPassword));
  ASSERT_TRUE(wrong && unknown);
  EXPECT_EQ(wrong->status, 400);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(wrong->body, unknown->body);
  EXPECT_EQ(wrong->Header("content-type"), "application/json");
  EXPECT_EQ(wrong->Header("cache-control"), "no-store");
  const auto good = Post(Port(), Body("sari", kPassword));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  EXPECT_EQ(good->Header("cache-control"), "no-store");
  const std::string token = nlohmann::json::parse(good->body)["token"];
  const auto metrics = HttpGet(Port(), "/metrics");
  ASSERT_TRUE(metrics);
  // The two refusals above make 2; the successful sign-in is not counted as invalid.
  EXPECT_NE(metrics->body.find("wabah_sign_in_answers_total{outcome=\"invalid\"} 2"), std::string::npos);
  EXPECT_EQ(metrics->body.find(token), std::string::npos);
  EXPECT_EQ(metrics->body.find("rahasia"), std::string::npos);
}

TEST_F(SignInServiceSocketTest, MalformedAndOversizedBodiesAreRefusedAndTheServerServesOn) {
  AddSari();
  StartServer();
  struct Case {
    std::string body;
    int status;
  };
  // An empty body, a missing field and cut-off JSON get 400. The last body has 8031 bytes, 31 of
  // them around the password, and is refused for its size with 413.
  const std::vector<Case> cases{
      {"", 400},
      {"{\"UserId\":\"sari\"}", 400},
      {"{\"UserId\":\"sari\",\"Password\":", 400},
      {Body("sari", std::string(8000, 'x')), 413},
  };
  for (const auto& c : cases) {
    const auto answer = Post(Port(), c.body);
    // Only the first 40 characters are printed, which keeps the oversized body out of the failure
    // message.
    ASSERT_TRUE(answer) << c.body.substr(0, 40);
    EXPECT_EQ(answer->status, c.status) << c.body.substr(0, 40);
  }
  const auto get = HttpGet(Port(), "/api/v1/login/loginess");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->Header("allow"), "POST");
  const auto status = HttpGet(Port(), "/api/v1/login/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);
  EXPECT_EQ(status->body, R"({"signIn":true})");
  // An answer here shows that the refused requests did not bring the server down.
  const auto health = HttpGet(Port(), "/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body, "ok");
}

TEST_F(SignInServiceSocketTest, AUserIdThatFailsTooOftenGets429WithRetryAfter) {
  AddSari();
  StartServer({"--sign-in-user-failures", "3", "--sign-in-window-s", "60"});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Post(Port(), Body("sari", "guess"))->status, 400);
  // Three wrong guesses reach the limit of 3, so even the right password is refused now.
  const auto locked = Post(Port(), Body("sari", kPassword));
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->status, 429);
  // atoi gives 0 for text without a number, which fails the check for a positive wait. The upper
  // bound is the 60-second window set above.
  const int wait = std::atoi(locked->Header("retry-after").c_str());
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 60);
  const auto metrics = HttpGet(Port(), "/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("wabah_sign_in_answers_total{outcome=\"locked\"} 1"), std::string::npos);
}

TEST_F(SignInServiceSocketTest, WithoutAnAccountsFileThereIsNoSignInService) {
  // StartServer always passes an accounts file, so the server is created directly here. The
  // sign-in route is then 404, while the status route still answers and reports false.
  server = std::make_unique<ServerProcess>(std::vector<std::string>{"--threads", "1"});
  ASSERT_TRUE(server->Started()) << server->Error();
  const auto answer = Post(Port(), Body("sari", kPassword));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
  const auto status = HttpGet(Port(), "/api/v1/login/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);
  EXPECT_EQ(status->body, R"({"signIn":false})");
}

TEST_F(SignInServiceSocketTest, AccountsCommandsTakeThePasswordOnStandardInputOnlyAndKeepTheFileToItsOwner) {
  AddSari();
  struct stat status {};
  ASSERT_EQ(stat(accounts.c_str(), &status), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  std::stringstream text;
  text << std::ifstream(accounts).rdbuf();
  EXPECT_EQ(text.str().find("rahasia"), std::string::npos);
  EXPECT_NE(text.str().find("$argon2id$"), std::string::npos);

  struct Case {
    std::string arguments, input;
    int status;
    std::string output;
  };
  // The cases run in order on one accounts file, and each builds on the ones before: "add budi"
  // succeeds only because the earlier attempts stored nothing. An empty line counts as no
  // password. Budi has no full name, so that line of the list ends in a tab.
  const std::vector<Case> cases{
      {"add budi --password secret", "", 109, "password"},  // no such option
      {"add budi", "", 2, "no password on standard input"},
      {"add budi", "\n", 2, "no password on standard input"},
      {"add sari", "another\n", 1, "sari exists already"},
      {"add budi --employee-id E-18", "another\n", 0, "added budi"},
      {"list", "", 0, "sari\tE-17\tSari Dewi\nbudi\tE-18\t\n"},
      {"remove nobody", "", 1, "no account nobody"},
      {"remove budi", "", 0, "removed budi"},
      {"list", "", 0, "sari\tE-17\tSari Dewi\n"},
  };
  for (const auto& c : cases) {
    const auto result = Accounts(c.arguments, c.input);
    EXPECT_EQ(result.status, c.status) << c.arguments << ": " << result.output;
    EXPECT_NE(result.output.find(c.output), std::string::npos) << c.arguments << ": " << result.output;
    EXPECT_EQ(result.output.find("argon2"), std::string::npos) << c.arguments;
  }
  // RunServerCommand has removed its own two files, so the accounts file must be the only entry; a
  // second would come from the commands.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "a temporary file was left behind";
}

TEST_F(SignInServiceSocketTest, AnAccountAddedWhileTheServerRunsCanSignIn) {
  AddSari();
  StartServer();
  // The same request gives 400, 200 and 400 without a restart, so the running server has to notice
  // both changes another process makes to the file.
  EXPECT_EQ(Post(Port(), Body("budi", "tiga"))->status, 400);
  ASSERT_EQ(Accounts("add budi", "tiga\n").status, 0);
  EXPECT_EQ(Post(Port(), Body("budi", "tiga"))->status, 200);
  ASSERT_EQ(Accounts("remove budi").status, 0);
  EXPECT_EQ(Post(Port(), Body("budi", "tiga"))->status, 400);
}

}  // namespace
}  // namespace wabah::socket_test
