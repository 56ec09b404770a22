/*
 * Checks how a bot's user key and saved seat carry over from one opening of a seat file to the
 * next, on real files in a temporary folder. The tests act through the opened object and judge by
 * a second opening, the raw text on disk or the permission bits. An opening gives either a file
 * object or an error text, so the object is asserted before it is used.
 */
#include "app/bot/bot_seat_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/user_key.h"

namespace wabah::bot {
namespace {

namespace fs = std::filesystem;

class BotSeatFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, which
    // afterwards holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "wabah-seat-XXXXXX").string();
    // A fatal failure here skips the test body, but TearDown still runs, then with an empty folder
    // path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    path = (folder / "bot.seat").string();
  }
  void TearDown() override {
    // The overload with an error code keeps a failed removal from throwing. One test has already
    // deleted the folder by the time this runs.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  static std::string Contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next Open.
  void WriteFile(const std::string& text) const { std::ofstream(path) << text; }
  // Directory order is unspecified, so a direct comparison of the result suits only a folder with
  // at most one file.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path folder;
  std::string path;
};

TEST_F(BotSeatFileTest, AMissingFileIsCreatedForItsOwnerOnlyWithAFreshKeyThatTheNextRunReadsBack) {
  BotSeatFile::Opened first = BotSeatFile::Open(path);
  ASSERT_TRUE(first.file) << first.error;
  EXPECT_TRUE(net::IsUsableUserKey(first.file->UserKey()));
  // A new file has a key but no seat, which Load tells by nullopt and not by an empty string.
  EXPECT_EQ(first.file->Load(), std::nullopt);

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode. 0600 is read and write for the owner and nothing
  // for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  BotSeatFile::Opened second = BotSeatFile::Open(path);
  ASSERT_TRUE(second.file) << second.error;
  EXPECT_EQ(second.file->UserKey(), first.file->UserKey());
  // Another file, another peer: another key.
  BotSeatFile::Opened other = BotSeatFile::Open((folder / "other.seat").string());
  ASSERT_TRUE(other.file) << other.error;
  EXPECT_NE(other.file->UserKey(), first.file->UserKey());
}

TEST_F(BotSeatFileTest, ASavedSeatIsReadBackWithTheKeyAndAClearedOneIsGoneWhileTheKeyStays) {
  BotSeatFile::Opened opened = BotSeatFile::Open(path);
  ASSERT_TRUE(opened.file) << opened.error;
  const std::string key = opened.file->UserKey();
  // The quotes and backslashes inside this text make the round trip show that the seat is escaped
  // when stored and restored exactly when loaded.
  const std::string seat = R"({"room":"Pulau \"Satu\"","template":"Dokter","turn":1,"city":7})";
  opened.file->Save(seat);

  BotSeatFile::Opened again = BotSeatFile::Open(path);
  ASSERT_TRUE(again.file) << again.error;
  EXPECT_EQ(again.file->UserKey(), key);
  EXPECT_EQ(again.file->Load(), seat);
  // Each write replaced the file whole: no half-written file is left beside it.
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"bot.seat"});
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  again.file->Clear();
  BotSeatFile::Opened cleared = BotSeatFile::Open(path);
  ASSERT_TRUE(cleared.file) << cleared.error;
  EXPECT_EQ(cleared.file->UserKey(), key);
  EXPECT_EQ(cleared.file->Load(), std::nullopt);
}

TEST_F(BotSeatFileTest, AFileThatIsNotASeatFileIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  // The last row is not JSON either, so it also pins that the size is judged before the content.
  const Case cases[] = {
      {"not JSON", "userKey=abc", "is not a JSON object"},
      {"an array", R"(["0123456789abcdef0123"])", "is not a JSON object"},
      {"no key", R"({"seat":"{}"})", "holds no usable user key"},
      {"a short key", R"({"userKey":"short"})", "holds no usable user key"},
      {"a key with a blank", R"({"userKey":"0123456789abcdef 0123"})", "holds no usable user key"},
      {"a key that is a number", R"({"userKey":12345678901234567890})", "holds no usable user key"},
      {"a seat that is a number", R"({"userKey":"0123456789abcdef0123","seat":7})", "holds a seat that is not one"},
      {"a seat far too long", R"({"userKey":"0123456789abcdef0123","seat":")" + std::string(2000, 'x') + "\"}",
       "holds a seat that is not one"},
      {"far too large", std::string(5000, ' '), "is too large to be a seat file"},
  };
  for (const Case& c : cases) {
    WriteFile(c.text);
    BotSeatFile::Opened opened = BotSeatFile::Open(path);
    EXPECT_FALSE(opened.file) << c.what;
    EXPECT_EQ(opened.error, "the seat file " + path + " " + c.reason) << c.what;
    EXPECT_EQ(Contents(path), c.text) << c.what;
  }
  // A folder where the file should be cannot be read as one.
  fs::create_directory(folder / "folder.seat");
  EXPECT_FALSE(BotSeatFile::Open((folder / "folder.seat").string()).file);
}

TEST_F(BotSeatFileTest, AWriteThatCannotBeDoneIsToldAndTheSeatStaysInMemory) {
  BotSeatFile::Opened opened = BotSeatFile::Open(path);
  ASSERT_TRUE(opened.file) << opened.error;
  std::ostringstream complaints;
  opened.file->SetComplaints(&complaints);
  // Without its folder the file cannot be written even by root, whom permission bits alone would
  // not stop.
  fs::remove_all(folder);
  opened.file->Save("{}");
  // rfind from position 0 can match only at the start, so this is a prefix test and leaves open
  // what follows the colon.
  EXPECT_EQ(complaints.str().rfind("cannot write the seat file " + path + ": ", 0), 0u) << complaints.str();
  EXPECT_EQ(opened.file->Load(), std::optional<std::string>("{}"));
}

}  // namespace
}  // namespace wabah::bot
