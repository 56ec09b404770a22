/*
 * Maintains the accounts file from the command line. Each command loads the whole file and works
 * on the list in memory; adding and removing then save the whole list back, so a failure before
 * the save leaves the file as it was. Status 2 means an empty user id or no password, and 1 covers
 * the other failures: a file that cannot be loaded or saved, an account that exists already or is
 * not there, a failed hash.
 */
#include "server/accounts/account_commands.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "server/accounts/account_file.h"

namespace wabah::server {
namespace {

// One line of standard input, without its line end; echo off while a terminal types it.
bool ReadPassword(std::istream& in, std::string& password, std::ostream& err) {
  // Only the real standard input on a terminal gets the prompt and the echo change; a pipe or
  // another stream is simply read.
  const bool terminal = &in == &std::cin && isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    err << "Password: " << std::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  const bool read = static_cast<bool>(std::getline(in, password));
  if (terminal) {
    // Restored whether or not a line was read, or the terminal would stay without echo. The typed
    // Enter was not echoed either, hence the line break.
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    err << "\n";
  }
  // Input with CRLF line ends leaves a carriage return: "secret\r" becomes "secret", and a lone
  // "\r" becomes empty, which AddAccount refuses.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return read;
}

}  // namespace

int AddAccount(const std::string& path, const std::string& userId, const std::string& employeeId,
               const std::string& fullName, bool replace, std::istream& in, std::ostream& out, std::ostream& err) {
  if (userId.empty()) {
    err << "wabah-server accounts add: the user id is empty\n";
    return 2;
  }
  // A missing file counts as an empty list here, so the first add creates it.
  auto loaded = AccountFile::Load(path, true);
  if (!loaded) {
    err << "wabah-server accounts add: " << loaded.error << "\n";
    return 1;
  }
  auto& accounts = loaded.accounts;
  const auto existing =
      std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.userId == userId; });
  if (existing != accounts.end() && !replace) {
    err << "wabah-server accounts add: " << userId << " exists already (--replace sets it anew)\n";
    return 1;
  }
  std::string password;
  if (!ReadPassword(in, password, err) || password.empty()) {
    err << "wabah-server accounts add: no password on standard input\n";
    return 2;
  }
  auto hash = HashPassword(password);
  // Wiped before the result is looked at, so the failure path does it too.
  sodium_memzero(password.data(), password.size());
  if (!hash) {
    err << "wabah-server accounts add: the password could not be hashed\n";
    return 1;
  }
  Account account{userId, employeeId, fullName, *hash};
  // Decided before push_back, which may move the vector's storage and invalidate `existing`; the
  // message below still needs the answer.
  const bool replaced = existing != accounts.end();
  if (replaced) {
    *existing = std::move(account);
  } else {
    accounts.push_back(std::move(account));
  }
  if (auto error = AccountFile::Save(path, accounts)) {
    err << "wabah-server accounts add: " << *error << "\n";
    return 1;
  }
  out << (replaced ? "replaced " : "added ") << userId << " in " << path << "\n";
  return 0;
}

int ListAccounts(const std::string& path, std::ostream& out, std::ostream& err) {
  auto loaded = AccountFile::Load(path);
  if (!loaded) {
    err << "wabah-server accounts list: " << loaded.error << "\n";
    return 1;
  }
  for (const auto& account : loaded.accounts) {
    out << account.userId << "\t" << account.employeeId << "\t" << account.fullName << "\n";
  }
  return 0;
}

int RemoveAccount(const std::string& path, const std::string& userId, std::ostream& out, std::ostream& err) {
  auto loaded = AccountFile::Load(path);
  if (!loaded) {
    err << "wabah-server accounts remove: " << loaded.error << "\n";
    return 1;
  }
  // Load refuses repeated user ids, so this is 0 or 1; at 0 the file is not rewritten.
  const auto removed = std::erase_if(loaded.accounts, [&](const Account& a) { return a.userId == userId; });
  if (removed == 0) {
    err << "wabah-server accounts remove: no account " << userId << "\n";
    return 1;
  }
  if (auto error = AccountFile::Save(path, loaded.accounts)) {
    err << "wabah-server accounts remove: " << *error << "\n";
    return 1;
  }
  out << "removed " << userId << " from " << path << "\n";
  return 0;
}

}  // namespace wabah::server
