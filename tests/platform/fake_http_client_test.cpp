/*
 * Drives the fake HTTP client through an App to pin down when results reach the caller. A scripted
 * answer is delivered by the frame after the send; without a script, a request waits until
 * CompleteNext supplies its result, and the next frame delivers that. A separate test covers
 * status texts and what counts as a failure.
 */
#include "platform/fake_http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

class HttpInFrames : public ::testing::Test {
 protected:
  HttpInFrames() {
    auto client = std::make_unique<FakeHttpClient>();
    // The app takes ownership of the client, so the raw pointer has to be saved before the move.
    fake = client.get();
    app.SetHttpClient(std::move(client));
  }

  void Post(const std::string& tag) {
    app.GetHttp().Post(
        {"https://sso.example/api/v1/login/loginess", "{}", {{"Content-Type", "application/json"}}},
        [this, tag](const HttpResult& r) {
          results.push_back(tag + " " + std::to_string(r.status) + " " + r.error + " " + r.text);
        });
  }

  App app{1};
  FakeHttpClient* fake;
  std::vector<std::string> results;
};

TEST_F(HttpInFrames, ScriptedAnswerArrivesInTheNextFrameNotTheSendingOne) {
  fake->ScriptResponse({200, "{\"token\":\"t\"}", ""});
  app.SetMessagePump([this] {
    // The frame check keeps the pump from posting again in the second frame, so exactly one
    // request is recorded.
    if (app.GetClock().FrameCount() == 1) Post("sign-in");
  });
  app.Frame(0.1f);
  EXPECT_THAT(results, ElementsAre());
  app.Frame(0.1f);
  // The double space is the empty error between status and text.
  EXPECT_THAT(results, ElementsAre("sign-in 200  {\"token\":\"t\"}"));
  ASSERT_EQ(fake->Requests().size(), 1u);
  EXPECT_EQ(fake->Requests()[0].headers[0].second, "application/json");
}

TEST_F(HttpInFrames, WaitingRequestsFinishInOrderWhenTheTestSaysSo) {
  Post("first");
  Post("second");
  app.Frame(0.1f);
  EXPECT_EQ(fake->WaitingCount(), 2u);
  EXPECT_TRUE(fake->CompleteNext({404, "", HttpClient::StatusErrorText(404)}));
  EXPECT_TRUE(fake->CompleteNext({0, "", "Failed to receive data"}));
  // Both waiting requests are already completed, so there is nothing left to finish.
  EXPECT_FALSE(fake->CompleteNext({}));
  EXPECT_THAT(results, ElementsAre());
  app.Frame(0.1f);
  EXPECT_THAT(results, ElementsAre("first 404 HTTP/1.1 404 Not Found ", "second 0 Failed to receive data "));
}

TEST(HttpResultTest, StatusErrorTextsAreTheStatusLines) {
  EXPECT_EQ(HttpClient::StatusErrorText(400), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(HttpClient::StatusErrorText(404), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(HttpClient::StatusErrorText(500), "HTTP/1.1 500 Internal Server Error");
  // A 500 fails even with an empty error text.
  EXPECT_TRUE((HttpResult{500, "", ""}).Failed());
  EXPECT_TRUE((HttpResult{0, "", "Request timeout"}).Failed());
  EXPECT_FALSE((HttpResult{204, "", ""}).Failed());
}

}  // namespace
}  // namespace wabah::platform
