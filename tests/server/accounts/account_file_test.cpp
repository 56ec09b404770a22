// The accounts file: what a sound file holds, the entries it refuses, and a save that replaces
// the file whole and for its owner only.

#include "server/accounts/account_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace wabah::server {
namespace {

namespace fs = std::filesystem;

class AccountFileTest : public ::testing::Test {
 protected:
  AccountFileTest() {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folder.
    folder = fs::temp_directory_path() /
             ("wabah-accounts-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left, since one test counts the folder's entries and
    // another needs the file to be absent.
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "accounts.json").string();
  }
  ~AccountFileTest() override { fs::remove_all(folder); }
  void Write(const std::string& text) { std::ofstream(path) << text; }

  fs::path folder;
  std::string path;
};

TEST_F(AccountFileTest, ASavedFileLoadsBackAndOnlyItsOwnerMayReadIt) {
  // The second account shows that an empty employee id and full name are accepted. The first has a
  // two-byte UTF-8 letter that must survive the round trip.
  const std::vector<Account> accounts{{"sari", "E-17", "Sari D\xC3\xA9wi", "$argon2id$v=19$m=1,t=1,p=1$a$b"},
                                      {"budi", "", "", "$argon2id$v=19$m=1,t=1,p=1$c$d"}};
  ASSERT_EQ(AccountFile::Save(path, accounts), std::nullopt);
  const auto loaded = AccountFile::Load(path);
  ASSERT_TRUE(loaded) << loaded.error;
  ASSERT_EQ(loaded.accounts.size(), 2u);
  EXPECT_EQ(loaded.accounts[0].fullName, "Sari D\xC3\xA9wi");
  EXPECT_EQ(loaded.accounts[1].passwordHash, accounts[1].passwordHash);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(AccountFile::OpenToOthers(path));
}

TEST_F(AccountFileTest, ASaveReplacesTheFileWholeAndLeavesNoTemporaryBehind) {
  Write("{\"accounts\": []}");
  // Starts the old file readable by everyone, so the 0600 below shows that a save does not keep
  // the previous mode.
  chmod(path.c_str(), 0644);
  struct stat before {};
  stat(path.c_str(), &before);
  ASSERT_EQ(AccountFile::Save(path, {{"sari", "", "", "$argon2id$x"}}), std::nullopt);
  struct stat after {};
  stat(path.c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino) << "written in place instead of renamed over";
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  // Directory iteration skips the dot entries, so 1 means accounts.json alone; a leftover
  // temporary would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(AccountFileTest, BrokenFilesAreRefusedWithTheReason) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // Accounts are numbered from 0, and a repeated user id is reported at its second use, hence
  // account 1 in the last case.
  const std::vector<Case> cases{
      {"", "not an accounts file"},
      {"[]", "not an accounts file"},
      {R"({"accounts": {}})", "not an accounts file"},
      {R"({"accounts": [1]})", "account 0: \"user_id\" must be a string"},
      {R"({"accounts": [{"user_id": "a", "employee_id": "", "full_name": ""}]})",
       "account 0: \"password_hash\" must be a string"},
      {R"({"accounts": [{"user_id": "", "employee_id": "", "full_name": "", "password_hash": "$argon2id$x"}]})",
       "account 0: the user id is empty"},
      {R"({"accounts": [{"user_id": "a", "employee_id": "", "full_name": "", "password_hash": "secret"}]})",
       "account 0: the password hash is not an Argon2id hash"},
      {R"({"accounts": [{"user_id": "a", "employee_id": "", "full_name": "", "password_hash": "$argon2id$x"},
                        {"user_id": "a", "employee_id": "", "full_name": "", "password_hash": "$argon2id$y"}]})",
       "account 1: the user id a comes twice"},
  };
  for (const auto& c : cases) {
    Write(c.text);
    const auto loaded = AccountFile::Load(path);
    EXPECT_FALSE(loaded) << c.text;
    EXPECT_NE(loaded.error.find(c.reason), std::string::npos) << loaded.error;
  }
}

TEST_F(AccountFileTest, AMissingFileIsAnErrorUnlessAskedToStartEmpty) {
  // The fixture made only the folder, so a wrong path shows up as an error instead of an empty
  // list.
  EXPECT_FALSE(AccountFile::Load(path));
  const auto empty = AccountFile::Load(path, true);
  EXPECT_TRUE(empty) << empty.error;
  EXPECT_TRUE(empty.accounts.empty());
}

TEST(PasswordHashTest, AnArgon2idHashChecksItsPasswordOnly) {
  // The password mixes a quote, a backslash and a three-byte UTF-8 character.
  const auto hash = HashPassword("q\"u\\o\xE2\x82\xAC");
  ASSERT_TRUE(hash);
  EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(hash->find("q\"u"), std::string::npos);
  EXPECT_TRUE(VerifyPassword(*hash, "q\"u\\o\xE2\x82\xAC"));
  // Leaves off just the last three bytes, so a check that stopped at the first non-ASCII byte
  // would wrongly accept it.
  EXPECT_FALSE(VerifyPassword(*hash, "q\"u\\o"));
  EXPECT_FALSE(VerifyPassword(*hash, ""));
  EXPECT_NE(HashPassword("q\"u\\o\xE2\x82\xAC"), hash) << "every hash has its own salt";
}

}  // namespace
}  // namespace wabah::server
