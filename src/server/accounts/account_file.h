#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wabah::server {

// One account of the reference sign-in service. The password is kept only as an Argon2id hash
// in libsodium's string form ("$argon2id$v=19$m=…"), which carries its own salt and costs.
struct Account {
  std::string userId;
  std::string employeeId;
  std::string fullName;
  std::string passwordHash;
};

// The accounts file: a JSON document {"accounts": [{"user_id", "employee_id", "full_name",
// "password_hash"}, …]}, readable and writable by its owner only.
class AccountFile {
 public:
  struct Loaded {
    std::vector<Account> accounts;
    std::string error;  // empty when the file was read and every entry is sound
    explicit operator bool() const { return error.empty(); }
  };

  // Reads and checks the file: every entry has a non-empty user id, unique, and an Argon2id hash.
  // A missing file is an error unless `missingIsEmpty`.
  static Loaded Load(const std::string& path, bool missingIsEmpty = false);
  // Writes the whole file anew through a temporary file in the same folder, renamed over the old
  // one once it is on disk, so that a reader sees the old file or the new one, never a part.
  // Returns the reason on failure.
  static std::optional<std::string> Save(const std::string& path, const std::vector<Account>& accounts);

  // Whether anyone but the owner may read or write the file.
  static bool OpenToOthers(const std::string& path);
};

// Argon2id through libsodium, with its "interactive" costs: well under a second per check.
std::optional<std::string> HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);

}  // namespace wabah::server
