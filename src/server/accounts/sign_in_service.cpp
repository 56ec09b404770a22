/*
 * Answers sign-in requests: checks the body, refuses locked keys, verifies the password and issues
 * a token. Handle takes `mutex_` twice, first to reload the accounts, check the locks and copy the
 * account out, then to record a failure or store the token; the slow Argon2id check runs between
 * the two with no lock held. The helpers that touch accounts, failures or tokens rely on Handle
 * holding the lock, while LiveTokens takes it itself. The outcome counters are atomic and need no
 * lock.
 */
#include "server/accounts/sign_in_service.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

namespace wabah::server {
namespace {

// In the order of SignInService::Outcome, whose values index `counts_` in the same way; a new
// outcome needs its name at the same position.
constexpr const char* kOutcomeNames[SignInService::kOutcomes] = {"signed_in", "invalid", "malformed", "locked",
                                                                 "busy"};

std::string ErrorBody(const char* error) { return nlohmann::json{{"error", error}}.dump(); }

// sodium_bin2hex also writes a closing NUL, so 16 bytes need 33 characters; pop_back leaves the 32
// digits.
std::string Hex(const unsigned char* bytes, size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

// Tokens are stored under this digest, so the token itself cannot be read back from `tokens_`.
std::string TokenKey(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof(digest), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return Hex(digest, sizeof(digest));
}

// A hash of a random password, so that an unknown user id costs a real check.
std::string MakeDecoyHash() {
  unsigned char secret[16];
  randombytes_buf(secret, sizeof(secret));
  return HashPassword(Hex(secret, sizeof(secret))).value_or("");
}

}  // namespace

SignInService::SignInService(std::string accountsFile, SignInLimits limits)
    : accountsFile_(std::move(accountsFile)), limits_(limits), decoyHash_(MakeDecoyHash()) {
  // Runs without the lock, as no other thread can have the object yet.
  ReloadIfChanged();
}

SignInService::SignInService(std::vector<Account> accounts, SignInLimits limits)
    : limits_(limits), accounts_(std::move(accounts)), decoyHash_(MakeDecoyHash()) {}

void SignInService::ReloadIfChanged() {
  if (accountsFile_.empty()) return;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(accountsFile_, error);
  // Tests for a different time, not a newer one, so a file put back with an older time is read
  // too. If the time cannot be had, the present accounts stay.
  if (error || written == loadedWrite_) return;
  auto loaded = AccountFile::Load(accountsFile_);
  if (!loaded) {
    // The accounts read before stay in force until the file is sound again.
    spdlog::warn("sign-in: accounts file not reloaded: {}", loaded.error);
    // Remembered for a refused file too, so it is parsed and warned about once per change rather
    // than on every sign-in.
    loadedWrite_ = written;
    return;
  }
  accounts_ = std::move(loaded.accounts);
  loadedWrite_ = written;
  spdlog::info("sign-in: {} accounts from {}", accounts_.size(), accountsFile_);
}

SignInAnswer SignInService::BusyAnswer() { return {429, ErrorBody("the sign-in service is busy"), 1}; }
SignInAnswer SignInService::MalformedAnswer() { return {400, ErrorBody("malformed request"), 0}; }

SignInAnswer SignInService::Finish(Outcome outcome, SignInAnswer answer) {
  Count(outcome);
  return answer;
}

// A key is locked once its count reaches `limit`, until the window that began with its first
// failure ends. The wait is rounded up to whole seconds: 199,800 ms left gives (199,800 + 999) /
// 1000 = 200, where plain division would give 199 and invite a retry that is still refused.
int SignInService::LockedFor(const std::map<std::string, Failures>& table, const std::string& key, int limit,
                             Clock::time_point now) const {
  const auto found = table.find(key);
  if (found == table.end() || found->second.count < limit) return 0;
  const auto until = found->second.windowStart + limits_.window;
  if (until <= now) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>((left + 999) / 1000);
}

void SignInService::Forget(std::map<std::string, Failures>& table, Clock::time_point now) {
  std::erase_if(table, [&](const auto& entry) { return entry.second.windowStart + limits_.window <= now; });
}

void SignInService::RecordFailure(std::map<std::string, Failures>& table, const std::string& key,
                                  Clock::time_point now) {
  auto found = table.find(key);
  if (found == table.end()) {
    if (table.size() >= limits_.maxTracked) Forget(table, now);
    // Still full of live entries: this key goes uncounted rather than memory growing without end.
    if (table.size() >= limits_.maxTracked) return;
    found = table.emplace(key, Failures{0, now}).first;
  }
  Failures& failures = found->second;
  // The window is fixed by its first failure and does not slide: with 300 s, failures at 0 s and
  // 290 s make 2, and one at 310 s starts again at 1.
  if (failures.windowStart + limits_.window <= now) failures = Failures{0, now};
  ++failures.count;
}

std::string SignInService::IssueToken(const std::string& userId, Clock::time_point now) {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof(bytes));
  std::string token = Hex(bytes, sizeof(bytes));
  if (tokens_.size() >= limits_.maxTokens) {
    std::erase_if(tokens_, [&](const auto& entry) { return entry.second.expires <= now; });
  }
  if (tokens_.size() >= limits_.maxTokens) {
    // The one closest to its end makes room.
    tokens_.erase(std::min_element(tokens_.begin(), tokens_.end(), [](const auto& a, const auto& b) {
      return a.second.expires < b.second.expires;
    }));
  }
  tokens_[TokenKey(token)] = TokenRecord{userId, now + limits_.tokenLifetime};
  return token;
}

SignInAnswer SignInService::Handle(std::string_view body, const std::string& address, Clock::time_point now) {
  nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
  if (!request.is_object() || !request.contains("UserId") || !request["UserId"].is_string() ||
      !request.contains("Password") || !request["Password"].is_string()) {
    return Finish(Outcome::Malformed, MalformedAnswer());
  }
  const std::string userId = request["UserId"].get<std::string>();
  std::string password = request["Password"].get<std::string>();
  request = nullptr;

  std::string hash;
  const Account* account = nullptr;
  // A copy, because another request may reload `accounts_` once the lock is released; `account`
  // points at this copy, not into the vector.
  Account found;
  {
    std::lock_guard lock(mutex_);
    ReloadIfChanged();
    // Either lock is enough, and the longer wait is reported. This comes before the password
    // check, so even the right password is refused while a lock lasts.
    const int wait = std::max(LockedFor(userFailures_, userId, limits_.userFailures, now),
                              LockedFor(addressFailures_, address, limits_.addressFailures, now));
    if (wait > 0) {
      sodium_memzero(password.data(), password.size());
      return Finish(Outcome::Locked, {429, ErrorBody("too many failed sign-ins"), wait});
    }
    const auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const Account& a) { return a.userId == userId; });
    if (it != accounts_.end()) {
      found = *it;
      account = &found;
    }
    hash = account ? account->passwordHash : decoyHash_;
  }

  // VerifyPassword stands left of && so that it also runs for unknown user ids; the other way
  // round they would be answered sooner than real ones.
  const bool matches = VerifyPassword(hash, password) && account != nullptr;
  sodium_memzero(password.data(), password.size());

  std::lock_guard lock(mutex_);
  if (!matches) {
    RecordFailure(userFailures_, userId, now);
    RecordFailure(addressFailures_, address, now);
    return Finish(Outcome::Invalid, {400, ErrorBody("invalid user id or password"), 0});
  }
  // Success clears the failures of the user id only. The address keeps its count until its window
  // ends, so signing in to one account does not reset the tally for guesses at others.
  userFailures_.erase(userId);
  const std::string token = IssueToken(userId, now);
  nlohmann::ordered_json answer;
  answer["token"] = token;
  answer["employee_id"] = account->employeeId;
  answer["full_name"] = account->fullName;
  return Finish(Outcome::SignedIn,
                {200, answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), 0});
}

size_t SignInService::LiveTokens(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::erase_if(tokens_, [&](const auto& entry) { return entry.second.expires <= now; });
  return tokens_.size();
}

// Must be called without holding `mutex_`, since LiveTokens locks it and std::mutex is not
// recursive. The counters are read one by one, so their values may belong to slightly different
// moments.
std::string SignInService::RenderMetrics(Clock::time_point now) {
  std::string out =
      "# HELP wabah_sign_in_answers_total Answers of the sign-in service by outcome.\n"
      "# TYPE wabah_sign_in_answers_total counter\n";
  for (size_t i = 0; i < kOutcomes; ++i) {
    out += "wabah_sign_in_answers_total{outcome=\"" + std::string(kOutcomeNames[i]) + "\"} " +
           std::to_string(counts_[i].load(std::memory_order_relaxed)) + "\n";
  }
  out +=
      "# HELP wabah_sign_in_tokens Tokens of the sign-in service still within their lifetime.\n"
      "# TYPE wabah_sign_in_tokens gauge\n"
      "wabah_sign_in_tokens " +
      std::to_string(LiveTokens(now)) + "\n";
  return out;
}

}  // namespace wabah::server
