/*
 * Keeps a user key and an optional seat text in memory and mirrors them in a small JSON file. Open
 * reads and checks an existing file, or makes a key and writes it out before handing the object
 * over. Save and Clear change the memory first and then rewrite the file through Write, whose
 * failure text goes to the complaint stream if one is set.
 */
#include "app/bot/bot_seat_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "net/user_key.h"

namespace wabah::bot {
namespace {

// A seat file is a key and a seat of a few hundred bytes; anything much larger is not one.
constexpr size_t kMaxFileBytes = 4096;
constexpr size_t kMaxSeatBytes = 1024;

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

BotSeatFile::Opened BotSeatFile::Open(std::string path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file leads to a new key. Another failure, such as a denied permission, must
    // not end in replacing a file that exists.
    if (errno != ENOENT) return {std::nullopt, Reason("cannot read the seat file " + path, errno)};
    BotSeatFile created(std::move(path), net::MakeUserKey(), std::nullopt);
    if (auto error = created.Write()) return {std::nullopt, *error};
    return {std::move(created), {}};
  }
  std::string text;
  char chunk[1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close may change errno, so the read's error is kept first.
      const int error = errno;
      ::close(fd);
      return {std::nullopt, Reason("cannot read the seat file " + path, error)};
    }
    if (got == 0) break;
    text.append(chunk, static_cast<size_t>(got));
    // Checked after each chunk, so at most 4096 + 1024 bytes are ever held.
    if (text.size() > kMaxFileBytes) {
      ::close(fd);
      return {std::nullopt, "the seat file " + path + " is too large to be a seat file"};
    }
  }
  ::close(fd);

  const auto refused = [&](const std::string& why) {
    return Opened{std::nullopt, "the seat file " + path + " " + why};
  };
  // With exceptions off, malformed text gives a discarded value, which is not an object and is
  // refused by the next check.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return refused("is not a JSON object");
  const auto key = json.find("userKey");
  // The order matters: the iterator must be valid before it is followed, and get throws on a value
  // that is not a string.
  if (key == json.end() || !key->is_string() || !net::IsUsableUserKey(key->get<std::string>())) {
    return refused("holds no usable user key");
  }
  std::optional<std::string> seat;
  if (const auto found = json.find("seat"); found != json.end()) {
    if (!found->is_string() || found->get<std::string>().size() > kMaxSeatBytes) return refused("holds a seat that is not one");
    seat = found->get<std::string>();
  }
  return {BotSeatFile(std::move(path), key->get<std::string>(), std::move(seat)), {}};
}

void BotSeatFile::Save(std::string_view seat) {
  seat_ = std::string(seat);
  WriteOrComplain();
}

void BotSeatFile::Clear() {
  seat_.reset();
  WriteOrComplain();
}

void BotSeatFile::WriteOrComplain() const {
  if (auto error = Write(); error && err_) *err_ << *error << std::endl;
}

std::optional<std::string> BotSeatFile::Write() const {
  nlohmann::ordered_json json{{"userKey", userKey_}};
  if (seat_) json["seat"] = *seat_;
  const std::string text = json.dump() + "\n";

  // A new file next to the old one (mkstemp makes it for its owner only), then renamed over it.
  std::vector<char> temporary(path_.begin(), path_.end());
  for (char c : std::string_view(".XXXXXX")) temporary.push_back(c);
  // mkostemp writes the final name over the X characters, so it needs a writable, null-terminated
  // buffer; unlink and rename then use that name.
  temporary.push_back('\0');
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Reason("cannot write the seat file " + path_, errno);
  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temporary.data());
    return Reason("cannot write the seat file " + path_, error);
  };
  // write may take fewer bytes than offered, so each round goes on from what is already written.
  for (size_t written = 0; written < text.size();) {
    const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return fail(errno);
    written += static_cast<size_t>(put);
  }
  // Flushed before the rename, so the final name is not given to contents still waiting to reach
  // the disk.
  if (::fsync(fd) != 0) return fail(errno);
  // This failure does not go through `fail`, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.data());
    return Reason("cannot write the seat file " + path_, error);
  }
  if (::rename(temporary.data(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.data());
    return Reason("cannot write the seat file " + path_, error);
  }
  return std::nullopt;
}

}  // namespace wabah::bot
