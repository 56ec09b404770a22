// The sign-in panel against a scripted HTTP client: the request as it goes out, the answers and
// failures with their message lines and panels, retries after a broken answer, the password
// field's control, sign-out, and what the diagnostic log never holds.

#include "rooms/login_controller.h"

#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/button.h"
#include "platform/fake_http_client.h"
#include "platform/input_field.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "scenes/menu_scene_builder.h"
#include "scenes/sign_in_panel_builder.h"

namespace wabah::rooms {
namespace {

using platform::FakeHttpClient;
using platform::HttpResult;

// ExpectNoSecretInLog searches for exactly this token and this password, so a test that relies on
// it has to sign in with them.
constexpr const char* kBase = "https://accounts.example.org/";
constexpr const char* kToken = "tok-5b1e0c77d2a4";
constexpr const char* kPassword = "kata-rahasia";
const std::string kSignedIn = std::string(R"({"token":")") + kToken +
                              R"(","employee_id":"E-17","full_name":"Sari Dewi","role":"x"})";

// Builds an answer from the server. Error text is filled in from status 400 upwards only, so a 200
// or 204 carries none.
HttpResult Status(int status, std::string text = "") {
  return {status, std::move(text), status >= 400 ? platform::HttpClient::StatusErrorText(status) : ""};
}
// Status 0 stands for a request that got no HTTP answer; only the error text tells the causes
// apart.
HttpResult NetworkError(std::string error) { return {0, "", std::move(error)}; }

// Holds an app with the sign-in panel over an empty lobby and a fake HTTP client. A test types,
// presses, completes the waiting request with CompleteNext and then runs frames, since the panel
// handles an answer during a frame. Derived fixtures change only the service address.
class SignInPanel : public ::testing::Test {
 protected:
  explicit SignInPanel(std::string base = kBase) {
    auto http = std::make_unique<FakeHttpClient>();
    // The raw pointer is taken before ownership moves to the app, and it is usable only while the
    // app keeps this client.
    fake = http.get();
    app.SetHttpClient(std::move(http));
    lobby = &app.GetScene().CreateObject("Lobby");
    scenes::BuildSignInPanel(app, {std::move(base)}, *lobby);
    // One frame of no length runs before the controller is looked up, so that the new components
    // have had their first frame.
    app.Frame(0.0f);
    login = LoginController::login(app);
  }

  // Find passes over inactive objects, so a hidden panel counts as not shown even though it still
  // exists.
  bool Shown(const std::string& name) { return app.GetScene().Find(name) != nullptr; }
  void Type(const std::string& user, const std::string& password) {
    login->userField->SetText(user);
    login->passwordField->SetText(password);
  }
  void Press(const std::string& button) {
    platform::SceneObject* object = app.GetScene().Find(button);
    // A failed assertion leaves only this helper, not the calling test; it is here to keep the
    // null pointer from being used.
    ASSERT_NE(object, nullptr) << button << " is not shown";
    object->GetComponent<platform::Button>()->Click();
  }
  std::string Message() const { return login->feedbackMessage->GetText(); }
  // Frames enough for every waiting completion and retry pause (at most two seconds).
  void Run(float seconds = 4.0f) {
    // Steps of a tenth of a second: Run(0.2f) is two frames and the default is about forty.
    for (float t = 0; t < seconds; t += 0.1f) app.Frame(0.1f);
  }
  void ExpectNoSecretInLog() {
    for (const auto& line : app.GetLog().Lines()) {
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
      EXPECT_EQ(line.find(kToken), std::string::npos) << line;
    }
  }

  platform::App app{7};
  FakeHttpClient* fake = nullptr;
  platform::SceneObject* lobby = nullptr;
  LoginController* login = nullptr;
};

TEST_F(SignInPanel, TheRequestIsAPostOfTheCompactUserJsonWithTheTwoHeaders) {
  struct Case {
    std::string user, password, body;
  };
  const std::vector<Case> cases{
      {"sari", kPassword, R"({"UserId":"sari","Password":"kata-rahasia"})"},
      {"", "", R"({"UserId":"","Password":""})"},
      {"a\"b", "q\"u\\o\te\n", R"({"UserId":"a\"b","Password":"q\"u\\o\te\n"})"},
      {"D\xC3\xA9wi", "\xE2\x82\xAC" "5\x01", "{\"UserId\":\"D\xC3\xA9wi\",\"Password\":\"\xE2\x82\xAC" "5\\u0001\"}"},
  };
  for (const auto& c : cases) {
    Type(c.user, c.password);
    Press("SignInButton");
    const auto& request = fake->Requests().back();
    EXPECT_EQ(request.url, std::string(kBase) + "api/v1/login/loginess");
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.headers, (std::vector<platform::HttpHeader>{{"Content-Type", "application/json"},
                                                                   {"Access-Control-Allow-Origin", "*"}}));
    EXPECT_EQ(Message(), "Loading...");
    EXPECT_TRUE(Shown("SignInLoadingPanel"));
    // Ends the request, because a press is ignored while one is running and the next case would
    // send nothing.
    fake->CompleteNext(Status(400));
    Run(0.2f);
  }
  // One request per case also shows that a 400 is not retried.
  EXPECT_EQ(fake->Requests().size(), cases.size());
}

TEST_F(SignInPanel, EachAnswerGivesItsMessageAndOnlySuccessOpensTheLobby) {
  struct Case {
    const char* what;
    HttpResult answer;
    std::string message;
  };
  // The order matters. Success comes last because it closes the panel holding the sign-in button,
  // and the 400 comes first because the final check reads the first log line.
  const std::vector<Case> cases{
      {"400", Status(400, R"({"error":"x"})"), "Invalid UserId or Password"},
      {"404", Status(404), "Please Try Again"},
      {"500", Status(500), LoginController::kServiceFailed},
      {"429", Status(429), LoginController::kTooManyAttempts},
      {"refused connection", NetworkError("Cannot connect to destination host"), LoginController::kNoConnection},
      {"time-out", NetworkError("Request timeout"), LoginController::kNoConnection},
      {"success", Status(200, kSignedIn), "All Done"},
  };
  for (const auto& c : cases) {
    Type("sari", kPassword);
    Press("SignInButton");
    fake->CompleteNext(c.answer);
    Run(0.2f);
    EXPECT_EQ(Message(), c.message) << c.what;
    EXPECT_FALSE(Shown("SignInLoadingPanel")) << c.what;
    const bool success = c.answer.status == 200;
    EXPECT_EQ(Shown("LoginPanel"), !success) << c.what;
    // A failed attempt must leave no token behind.
    EXPECT_EQ(login->token, success ? kToken : "") << c.what;
  }
  EXPECT_TRUE(Shown("Lobby"));
  EXPECT_EQ(login->user_cont, "sari");
  EXPECT_EQ(login->employee_id, "E-17");
  EXPECT_EQ(login->full_name, "Sari Dewi");
  // Seven cases and seven requests: none of these failures starts a retry, unlike a broken answer.
  EXPECT_EQ(fake->Requests().size(), cases.size());
  ExpectNoSecretInLog();
  EXPECT_EQ(app.GetLog().Lines().front(), "Sign-in failed: HTTP/1.1 400 Bad Request");
}

TEST_F(SignInPanel, AnswersBelow400SignInWhateverTheyHoldAndMissingMembersAreEmpty) {
  const std::vector<HttpResult> answers{Status(200, "not json"), Status(204), Status(200, R"({"employee_id":42})")};
  for (const auto& answer : answers) {
    // A leftover token makes it visible that a sign-in without one overwrites it with an empty
    // string.
    login->token = "old";
    Type("ayu", kPassword);
    Press("SignInButton");
    fake->CompleteNext(answer);
    Run(0.2f);
    EXPECT_EQ(Message(), "All Done") << answer.text;
    EXPECT_EQ(login->token, "") << answer.text;
    // A number is taken over as its text, so 42 becomes "42"; the other two answers give no id.
    EXPECT_EQ(login->employee_id, answer.text.find("42") != std::string::npos ? "42" : "") << answer.text;
    // The sign-in closed the panel, and the next case needs its button again.
    login->loginPanel->SetActive(true);
  }
}

TEST_F(SignInPanel, ABrokenAnswerIsAskedForAgainAfterGrowingPausesWithTheFieldsAsTheyAreNow) {
  Type("sari", "first");
  Press("SignInButton");
  // This error means the answer broke off on the way, and it is the one that the panel retries by
  // itself.
  fake->CompleteNext(NetworkError("Failed to receive data"));
  app.Frame(0.1f);
  EXPECT_EQ(Message(), "Failed to receive data");
  EXPECT_FALSE(Shown("SignInLoadingPanel"));
  // Typed during the pause: the retry must build its body from the fields anew and send this
  // password, not "first".
  Type("sari", kPassword);
  // With the frame above, about 0.4 seconds have passed, just short of the half-second pause. The
  // next run brings it to about 0.8 and the retry goes out.
  Run(0.3f);
  EXPECT_EQ(fake->Requests().size(), 1u) << "the first retry waits half a second";
  Run(0.4f);
  ASSERT_EQ(fake->Requests().size(), 2u);
  EXPECT_EQ(fake->Requests()[1].body, R"({"UserId":"sari","Password":"kata-rahasia"})");
  EXPECT_EQ(Message(), "Loading...");
  fake->CompleteNext(Status(200, kSignedIn));
  Run(0.2f);
  EXPECT_EQ(Message(), "All Done");
  EXPECT_EQ(login->token, kToken);
}

TEST_F(SignInPanel, BrokenAnswersStopAfterThreeRetriesWithAMessageAndAPressStartsAfresh) {
  Type("sari", kPassword);
  Press("SignInButton");
  // Ten rounds are more than needed on purpose. The press and its three retries make four
  // requests, and the remaining rounds show that no fifth follows.
  for (int i = 0; i < 10; ++i) {
    fake->CompleteNext(NetworkError("Failed to receive data"));
    // Longer than the longest pause of two seconds, so any retry that is due has been sent by the
    // next round.
    Run(3.0f);
  }
  EXPECT_EQ(fake->Requests().size(), 4u);
  EXPECT_EQ(Message(), LoginController::kReceiveGaveUp);
  EXPECT_FALSE(Shown("SignInLoadingPanel"));
  Press("SignInButton");
  // Giving up must not block the button: a new press sends at once.
  EXPECT_EQ(fake->Requests().size(), 5u);
  ExpectNoSecretInLog();
}

TEST_F(SignInPanel, APressWhileARequestRunsStartsNoSecondOne) {
  Type("sari", kPassword);
  Press("SignInButton");
  Press("SignInButton");
  Run(0.5f);
  // Pressed again after some frames, so the guard is shown to last until the answer and not just
  // for the frame of the first press.
  Press("SignInButton");
  EXPECT_EQ(fake->Requests().size(), 1u);
  fake->CompleteNext(Status(400));
  Run(0.2f);
  // The answer has released the guard, so this press counts.
  Press("SignInButton");
  EXPECT_EQ(fake->Requests().size(), 2u);
}

TEST_F(SignInPanel, ShowPasswordTogglesTheFieldAndLeavesTheFocusOnIt) {
  platform::InputField& field = *login->passwordField;
  ASSERT_TRUE(field.IsPassword());
  Press("ViewPasswordButton");
  EXPECT_FALSE(field.IsPassword());
  EXPECT_TRUE(field.IsFocused());
  // Takes the focus away, so that the second press has to set it again; otherwise the last check
  // would pass on the focus left from the first.
  field.Deactivate();
  Press("ViewPasswordButton");
  EXPECT_TRUE(field.IsPassword());
  EXPECT_TRUE(field.IsFocused());
}

TEST_F(SignInPanel, SignOutForgetsTheIdentityAndLeavesThePanelsAsTheyAre) {
  Type("sari", kPassword);
  Press("SignInButton");
  fake->CompleteNext(Status(200, kSignedIn));
  Run(0.2f);
  ASSERT_EQ(login->token, kToken);
  Press("SignOutButton");
  EXPECT_EQ(login->token, "");
  EXPECT_EQ(login->user_cont, "");
  EXPECT_EQ(login->employee_id, "");
  EXPECT_EQ(login->full_name, "");
  // Signing out clears the four identity fields only. The old message stays, the lobby stays open
  // and the sign-in panel is not brought back.
  EXPECT_EQ(Message(), "All Done");
  EXPECT_TRUE(Shown("Lobby"));
  EXPECT_FALSE(Shown("LoginPanel"));
  ExpectNoSecretInLog();
}

TEST_F(SignInPanel, ADestroyedPanelIgnoresALateAnswer) {
  Type("sari", kPassword);
  Press("SignInButton");
  // The request is still open here. The frames that follow let the destruction take effect before
  // the answer arrives, and login must not be used from this point on.
  app.GetScene().Destroy(login->Object());
  Run(0.2f);
  // The answer finds its panel gone; the test also fails if handling it touches the destroyed
  // component.
  fake->CompleteNext(Status(200, kSignedIn));
  Run(0.2f);
  EXPECT_EQ(LoginController::login(app), nullptr);
}

// The host is judged as a whole, not by how it begins: a public name that starts with localhost or
// a private number is refused, and so is one where such a number stands before an @ sign. The
// scheme is matched without regard to case. Of the block starting with 172, only second bytes 16
// to 31 are local, hence the cases on both sides of 31. An IPv6 group written fd is 00fd, so it
// does not count as a local fd prefix.
TEST(SignInAddressTest, PlainHttpOnlyForThisMachineAndTheLocalNetwork) {
  struct Case {
    const char* address;
    SignInAddressKind kind;
  };
  using enum SignInAddressKind;
  const std::vector<Case> cases{
      {"https://accounts.example.org/", Encrypted},
      {"HTTPS://203.0.113.9:8443/", Encrypted},
      {"http://localhost:8080/", LocalPlain},
      {"http://127.0.0.1/", LocalPlain},
      {"http://10.1.2.3/", LocalPlain},
      {"http://172.16.0.1/", LocalPlain},
      {"http://172.31.255.255/", LocalPlain},
      {"http://192.168.1.20:8080/", LocalPlain},
      {"http://169.254.3.4/", LocalPlain},
      {"http://[::1]:8080/", LocalPlain},
      {"http://[fd12:3456::1]/", LocalPlain},
      {"http://[fe80::1]/", LocalPlain},
      {"http://sekolah.local/", LocalPlain},
      {"http://172.32.0.1/", Refused},
      {"http://192.169.0.1/", Refused},
      {"http://8.8.8.8/", Refused},
      {"http://[2001:db8::1]/", Refused},
      {"http://[fd::1]/", Refused},
      {"http://accounts.example.org/", Refused},
      {"http://localhost.example.org/", Refused},
      {"http://10.0.0.1.example.org/", Refused},
      {"http://127.0.0.1@example.org/", Refused},
      {"ftp://localhost/", Refused},
      {"localhost/", Refused},
      {"", Refused},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifySignInAddress(c.address), c.kind) << c.address;
}

// The same panel with a plain HTTP address on the local network, which is allowed but must be
// announced.
class SignInPanelOverPlainHttp : public SignInPanel {
 protected:
  SignInPanelOverPlainHttp() : SignInPanel("http://192.168.1.20:8080/") {}
};

TEST_F(SignInPanelOverPlainHttp, ThePanelSaysTheConnectionIsNotEncryptedAndStillSignsIn) {
  EXPECT_TRUE(Shown("UnencryptedNotice"));
  Type("sari", kPassword);
  Press("SignInButton");
  EXPECT_EQ(fake->Requests().size(), 1u);
}

// The same panel with a plain HTTP address on a public host, which is refused.
class SignInPanelOverPublicHttp : public SignInPanel {
 protected:
  SignInPanelOverPublicHttp() : SignInPanel("http://accounts.example.org/") {}
};

TEST_F(SignInPanelOverPublicHttp, NothingIsSentAndThePanelSaysWhy) {
  Type("sari", kPassword);
  Press("SignInButton");
  // The refusal comes before any request is made, so the typed password never reaches the client.
  EXPECT_TRUE(fake->Requests().empty());
  EXPECT_EQ(Message(), LoginController::kRefusedAddress);
  EXPECT_FALSE(Shown("SignInLoadingPanel"));
  // The notice belongs to connections that are used unencrypted; here the message line gives the
  // reason instead.
  EXPECT_FALSE(Shown("UnencryptedNotice"));
}

TEST(MenuSceneSignInTest, TheMenuHasTheSignInPanelOverTheLobbyOnlyWhenAServiceIsSet) {
  // Both runs expect the lobby, while the panel and its controller must exist together or not at
  // all.
  for (const std::string base : {"", kBase}) {
    platform::App app{3};
    auto menu = scenes::MenuSceneConfig::Embedded();
    ASSERT_TRUE(menu) << menu.error;
    // The builder has to be registered before LoadScene can build the menu by its index.
    scenes::MenuSceneBuilder(*menu.value, {}, {base}).Register(app);
    app.LoadScene(scenes::MenuSceneBuilder::kSceneIndex);
    app.Frame(0.1f);
    EXPECT_NE(app.GetScene().Find("Lobby"), nullptr) << base;
    EXPECT_EQ(app.GetScene().Find("LoginPanel") != nullptr, !base.empty()) << base;
    EXPECT_EQ(LoginController::login(app) != nullptr, !base.empty()) << base;
  }
}

}  // namespace
}  // namespace wabah::rooms
