// The reference sign-in service as pure logic with the time passed in: the answers, the same
// answer for a wrong password and an unknown user, malformed bodies, the lockout per user id and
// per address with its wait, and the tokens.

#include "server/accounts/sign_in_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

namespace wabah::server {
namespace {

using namespace std::chrono_literals;
using Outcome = SignInService::Outcome;

// The JSON library does the escaping, so quotes, backslashes and UTF-8 text in a password arrive
// in the service unchanged.
std::string Body(const std::string& user, const std::string& password) {
  return nlohmann::json{{"UserId", user}, {"Password", password}}.dump();
}

class SignInServiceTest : public ::testing::Test {
 protected:
  // Sari's password holds a quote, a backslash and a two-byte UTF-8 character, so signing in with
  // it works only if JSON unescaping and hashing both keep the exact bytes.
  static const std::vector<Account>& Accounts() {
    // Hashing is slow on purpose: once for the whole suite.
    static const std::vector<Account> accounts{
        {"sari", "E-17", "Sari Dewi", HashPassword("pa\"ss\\w\xC3\xB6rd").value()},
        {"budi", "E-18", "Budi", HashPassword("other").value()},
    };
    return accounts;
  }
  // Three failures for one user id lock it while its address still has two left. A test that wants
  // only one kind of lock has to spread its failures over addresses or over user ids.
  SignInLimits Limits() {
    SignInLimits limits;
    limits.userFailures = 3;
    limits.addressFailures = 5;
    limits.window = 60s;
    return limits;
  }
  SignInAnswer Try(const std::string& user, const std::string& password, const std::string& address = "10.0.0.1") {
    return service.Handle(Body(user, password), address, now);
  }

  // GoogleTest builds a new fixture for each test, so failure counts, tokens and outcome counters
  // start at zero every time; only the account list is shared.
  SignInService service{Accounts(), Limits()};
  SignInService::Clock::time_point now{};
};

TEST_F(SignInServiceTest, TheRightPasswordGetsATokenTheEmployeeIdAndTheFullName) {
  const SignInAnswer answer = Try("sari", "pa\"ss\\w\xC3\xB6rd");
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto body = nlohmann::json::parse(answer.body);
  EXPECT_EQ(body["employee_id"], "E-17");
  EXPECT_EQ(body["full_name"], "Sari Dewi");
  const std::string token = body["token"];
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(service.LiveTokens(now), 1u);
  EXPECT_EQ(service.Answers(Outcome::SignedIn), 1u);
}

TEST_F(SignInServiceTest, AWrongPasswordAndAnUnknownUserGetTheSameAnswer) {
  const SignInAnswer wrong = Try("sari", "pa\"ss\\world");
  const SignInAnswer unknown = Try("nobody", "pa\"ss\\w\xC3\xB6rd");
  // With this one Sari has failed twice and the address three times, below their limits of 3 and
  // 5, so no answer here comes from a lockout.
  const SignInAnswer otherUsersPassword = Try("sari", "other");
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.body, unknown.body);
  EXPECT_EQ(wrong.status, unknown.status);
  EXPECT_EQ(wrong.body, otherUsersPassword.body);
  EXPECT_EQ(wrong.retryAfterSeconds, 0);
  EXPECT_EQ(service.Answers(Outcome::Invalid), 3u);
  EXPECT_EQ(service.LiveTokens(now), 0u);
}

TEST_F(SignInServiceTest, ABodyThatIsNotTheUserRecordIsMalformed) {
  const std::vector<std::string> bodies{
      "",
      "not json",
      "[]",
      R"("sari")",
      R"({"UserId":"sari"})",
      R"({"Password":"x"})",
      R"({"UserId":1,"Password":"x"})",
      R"({"UserId":"sari","Password":null})",
      R"({"userid":"sari","password":"x"})",
      R"({"UserId":"sari","Password":"x")",
  };
  // Ten bodies come from one address whose limit is five failures, so the sign-in after the loop
  // would get 429 if malformed bodies counted.
  for (const auto& body : bodies) {
    const SignInAnswer answer = service.Handle(body, "10.0.0.1", now);
    EXPECT_EQ(answer.status, 400) << body;
    EXPECT_EQ(answer.body, R"({"error":"malformed request"})") << body;
  }
  EXPECT_EQ(service.Answers(Outcome::Malformed), bodies.size());
  // Malformed bodies are no password guesses: the address may still sign in.
  EXPECT_EQ(Try("sari", "pa\"ss\\w\xC3\xB6rd").status, 200);
}

TEST_F(SignInServiceTest, AUserIdThatFailsTooOftenWaitsOutTheWindowEvenWithTheRightPassword) {
  // Each guess comes from another address, so no address has more than one failure and the lock
  // can only be the user id's.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Try("sari", "guess", "10.0.0." + std::to_string(i)).status, 400);
  now += 20s;
  const SignInAnswer locked = Try("sari", "pa\"ss\\w\xC3\xB6rd", "10.9.9.9");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.retryAfterSeconds, 40);
  EXPECT_EQ(Try("budi", "other", "10.9.9.9").status, 200) << "another user id is not locked";
  now += 40s;
  // 20 s into the 60 s window the wait was 40 s; at exactly 60 s the lock is already over.
  EXPECT_EQ(Try("sari", "pa\"ss\\w\xC3\xB6rd", "10.9.9.9").status, 200);
  EXPECT_EQ(service.Answers(Outcome::Locked), 1u);
}

TEST_F(SignInServiceTest, AnAddressThatFailsTooOftenIsRefusedForEveryUserId) {
  // Five user ids fail once each, so none comes near its own limit of 3, and unknown users count
  // against the address too.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Try("user" + std::to_string(i), "guess").status, 400);
  const SignInAnswer locked = Try("sari", "pa\"ss\\w\xC3\xB6rd");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.retryAfterSeconds, 60);
  EXPECT_EQ(Try("sari", "pa\"ss\\w\xC3\xB6rd", "10.0.0.2").status, 200);
}

TEST_F(SignInServiceTest, ASuccessClearsTheUserIdsFailures) {
  EXPECT_EQ(Try("sari", "guess").status, 400);
  EXPECT_EQ(Try("sari", "guess").status, 400);
  EXPECT_EQ(Try("sari", "pa\"ss\\w\xC3\xB6rd").status, 200);
  // Without the reset this would be the third failure, and the right password below would get 429.
  // The address sees four failures in all, still under its five.
  EXPECT_EQ(Try("sari", "guess").status, 400);
  EXPECT_EQ(Try("sari", "guess").status, 400);
  EXPECT_EQ(Try("sari", "pa\"ss\\w\xC3\xB6rd").status, 200);
}

TEST_F(SignInServiceTest, TokensDifferAndExpireAfterTheirLifetime) {
  SignInLimits limits = Limits();
  limits.tokenLifetime = 100s;
  limits.maxTokens = 3;
  SignInService short_lived(Accounts(), limits);
  std::set<std::string> tokens;
  for (int i = 0; i < 4; ++i) {
    // Tokens are issued at 0, 1, 2 and 3 s and run out at 100, 101, 102 and 103 s.
    const auto answer = short_lived.Handle(Body("budi", "other"), "10.0.0.1", now + std::chrono::seconds(i));
    tokens.insert(nlohmann::json::parse(answer.body)["token"].get<std::string>());
  }
  EXPECT_EQ(tokens.size(), 4u);
  EXPECT_EQ(short_lived.LiveTokens(now + 3s), 3u) << "at most maxTokens are kept";
  // The token from 2 s is dead at exactly 102 s, so the one left is the newest, which the cap of
  // three therefore kept.
  EXPECT_EQ(short_lived.LiveTokens(now + 102s), 1u);
  EXPECT_EQ(short_lived.LiveTokens(now + 103s), 0u);
}

TEST_F(SignInServiceTest, MetricsCountOutcomesAndNeverHoldATokenOrPassword) {
  const auto answer = Try("sari", "pa\"ss\\w\xC3\xB6rd");
  Try("sari", "guess");
  const std::string token = nlohmann::json::parse(answer.body)["token"];
  const std::string metrics = service.RenderMetrics(now);
  // The newline after the number pins the whole value.
  EXPECT_NE(metrics.find("wabah_sign_in_answers_total{outcome=\"signed_in\"} 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("wabah_sign_in_answers_total{outcome=\"invalid\"} 1\n"), std::string::npos) << metrics;
  EXPECT_NE(metrics.find("wabah_sign_in_tokens 1\n"), std::string::npos) << metrics;
  EXPECT_EQ(metrics.find(token), std::string::npos);
  EXPECT_EQ(metrics.find("guess"), std::string::npos);
}

}  // namespace
}  // namespace wabah::server
