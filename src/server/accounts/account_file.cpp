/*
 * Reads, checks and rewrites the accounts file, and hashes and verifies passwords with libsodium.
 * Load stops at the first broken entry and puts the reason in `error`; Save builds the full text
 * first, writes it to a temporary file and renames that over the target. The two password
 * functions share one libsodium initialisation and fail if it did.
 */
#include "server/accounts/account_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace wabah::server {
namespace {

// sodium_init returns 1 when the library is ready already and -1 on failure, hence >= 0. The
// static makes it run once, even when several threads call.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// write may take only a part: if it accepts 6 of 10 bytes, the next turn sends 4 from offset 6. An
// interruption by a signal is retried; a return of 0 counts as failure, so the loop cannot spin on
// it.
bool WriteAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// On an error `accounts` may still hold the entries read before the broken one, so callers must
// test the result before using the list.
AccountFile::Loaded AccountFile::Load(const std::string& path, bool missingIsEmpty) {
  Loaded loaded;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (missingIsEmpty && !std::filesystem::exists(path)) return loaded;
    loaded.error = Reason("cannot read " + path);
    return loaded;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, broken JSON gives a discarded value, which is not an object and so ends
  // in the error below.
  const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
  if (!document.is_object() || !document.contains("accounts") || !document["accounts"].is_array()) {
    loaded.error = path + ": not an accounts file (a JSON object with an array \"accounts\")";
    return loaded;
  }
  std::set<std::string> seen;
  size_t index = 0;
  for (const auto& entry : document["accounts"]) {
    const std::string where = path + ": account " + std::to_string(index++);
    Account account;
    for (auto [key, field] : {std::pair{"user_id", &account.userId}, std::pair{"employee_id", &account.employeeId},
                              std::pair{"full_name", &account.fullName},
                              std::pair{"password_hash", &account.passwordHash}}) {
      if (!entry.is_object() || !entry.contains(key) || !entry[key].is_string()) {
        loaded.error = where + ": \"" + key + "\" must be a string";
        return loaded;
      }
      *field = entry[key].get<std::string>();
    }
    if (account.userId.empty()) {
      loaded.error = where + ": the user id is empty";
      return loaded;
    }
    if (!seen.insert(account.userId).second) {
      loaded.error = where + ": the user id " + account.userId + " comes twice";
      return loaded;
    }
    // Looks at the prefix only; the rest of the string is judged when a password is verified.
    if (account.passwordHash.rfind("$argon2id$", 0) != 0) {
      loaded.error = where + ": the password hash is not an Argon2id hash";
      return loaded;
    }
    loaded.accounts.push_back(std::move(account));
  }
  return loaded;
}

std::optional<std::string> AccountFile::Save(const std::string& path, const std::vector<Account>& accounts) {
  nlohmann::ordered_json document;
  document["accounts"] = nlohmann::ordered_json::array();
  for (const auto& account : accounts) {
    document["accounts"].push_back({{"user_id", account.userId},
                                    {"employee_id", account.employeeId},
                                    {"full_name", account.fullName},
                                    {"password_hash", account.passwordHash}});
  }
  // Invalid UTF-8 is written as the replacement character; the default handler would throw.
  const std::string text = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // The path "accounts.json" gives "./.accounts.json.XXXXXX", whose last six characters mkstemp
  // overwrites in place. Using the target's folder keeps both names on one file system, which
  // rename needs.
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file for its owner only (0600).
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Reason("cannot create a file in " + folder.string());
  const bool written = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  // Taken before close and unlink, which may change errno.
  const std::string writeError = written ? "" : Reason("cannot write " + temporary);
  close(fd);
  if (!written) {
    unlink(temporary.c_str());
    return writeError;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string error = Reason("cannot replace " + path);
    unlink(temporary.c_str());
    return error;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return std::nullopt;
}

// Tests the group and other bits, execute included: mode 0600 gives false, 0640 gives true. A file
// that cannot be examined also gives false.
bool AccountFile::OpenToOthers(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  return (status.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

std::optional<std::string> HashPassword(const std::string& password) {
  if (!SodiumReady()) return std::nullopt;
  char hash[crypto_pwhash_STRBYTES];
  // The usual cause of failure is that the memory the hash needs cannot be had.
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(hash);
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
  if (!SodiumReady()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace wabah::server
