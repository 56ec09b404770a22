#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/accounts/account_file.h"

namespace wabah::server {

struct SignInLimits {
  // Failed sign-ins within `window` after which a user id, or an address, is refused until the
  // window has passed. An address gets more: a school's players may share one.
  int userFailures = 5;
  int addressFailures = 30;
  std::chrono::seconds window{300};
  std::chrono::seconds tokenLifetime{12 * 3600};
  // Keys (user ids, addresses) and tokens tracked at most; the expired ones go first.
  size_t maxTracked = 10000;
  size_t maxTokens = 100000;
};

// What the service answers: the status, the JSON body, and for 429 the seconds to wait.
struct SignInAnswer {
  int status = 0;
  std::string body;
  int retryAfterSeconds = 0;
};

// The reference sign-in service behind POST /api/v1/login/loginess: checks {"UserId",
// "Password"} against the accounts and answers 200 with a fresh token, employee id and full name.
// A wrong password and an unknown user id get the same answer after the same Argon2id work.
// Failures count per user id and per address; past the limit the answer is 429 until the window
// has passed. Tokens come from libsodium's random source and are kept, as hashes only, for their
// lifetime. Thread-safe: the password check runs outside the lock.
class SignInService {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome : uint8_t { SignedIn, Invalid, Malformed, Locked, Busy };
  static constexpr size_t kOutcomes = 5;

  // Reads the accounts from `accountsFile`, and again whenever the file changes.
  SignInService(std::string accountsFile, SignInLimits limits);
  // Fixed accounts (tests).
  SignInService(std::vector<Account> accounts, SignInLimits limits);

  SignInAnswer Handle(std::string_view body, const std::string& address, Clock::time_point now);
  // Counts an answer the front gave itself (a body too large, the service busy).
  void Count(Outcome outcome) { counts_[static_cast<size_t>(outcome)].fetch_add(1, std::memory_order_relaxed); }

  uint64_t Answers(Outcome outcome) const { return counts_[static_cast<size_t>(outcome)].load(); }
  size_t LiveTokens(Clock::time_point now);
  // Prometheus lines of the answers by outcome and the live tokens.
  std::string RenderMetrics(Clock::time_point now);

  static SignInAnswer BusyAnswer();
  static SignInAnswer MalformedAnswer();

 private:
  struct Failures {
    int count = 0;
    Clock::time_point windowStart;
  };
  struct TokenRecord {
    std::string userId;
    Clock::time_point expires;
  };

  void ReloadIfChanged();
  // Seconds until `key` may try again, 0 when it may now. Under the lock.
  int LockedFor(const std::map<std::string, Failures>& table, const std::string& key, int limit,
                Clock::time_point now) const;
  void RecordFailure(std::map<std::string, Failures>& table, const std::string& key, Clock::time_point now);
  void Forget(std::map<std::string, Failures>& table, Clock::time_point now);
  std::string IssueToken(const std::string& userId, Clock::time_point now);
  SignInAnswer Finish(Outcome outcome, SignInAnswer answer);

  const std::string accountsFile_;
  const SignInLimits limits_;
  std::mutex mutex_;
  std::vector<Account> accounts_;
  std::filesystem::file_time_type loadedWrite_{};
  // Checked for user ids with no account, so that they cost what a real one does.
  std::string decoyHash_;
  std::map<std::string, Failures> userFailures_;
  std::map<std::string, Failures> addressFailures_;
  std::map<std::string, TokenRecord> tokens_;  // by the token's hash
  std::atomic<uint64_t> counts_[kOutcomes] = {};
};

}  // namespace wabah::server
