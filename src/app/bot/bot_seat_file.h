#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "platform/seat_store.h"

namespace wabah::bot {

// A headless peer's seat kept in a file across runs: the secret user key it says hello with and
// the seat text the game keeps, so that a peer stopped mid-game (killed, crashed, restarted)
// takes its seat back with the same key. The file is the peer's own: it is created readable and
// writable by its owner only, and every write replaces it whole (a new file renamed over the
// old), so a peer stopped in the middle of a write leaves the previous file as it was.
//
// The file holds one JSON object: {"userKey":"…","seat":"…"}; "seat" is absent while no seat is
// kept. The key is never printed.
class BotSeatFile final : public platform::SeatStore {
 public:
  struct Opened;

  // Reads the file at `path`, or creates it with a fresh key when there is none. Refused (with
  // the reason) when the file cannot be read or written, or holds something other than a seat
  // file: a peer must not throw away a seat it cannot read.
  [[nodiscard]] static Opened Open(std::string path);

  const std::string& UserKey() const { return userKey_; }
  // Where a failed write is told (the peer's standard error); none: nowhere.
  void SetComplaints(std::ostream* err) { err_ = err; }

  std::optional<std::string> Load() override { return seat_; }
  void Save(std::string_view seat) override;
  void Clear() override;

 private:
  BotSeatFile(std::string path, std::string userKey, std::optional<std::string> seat)
      : path_(std::move(path)), userKey_(std::move(userKey)), seat_(std::move(seat)) {}
  // Writes the file whole; the reason when it could not.
  [[nodiscard]] std::optional<std::string> Write() const;
  void WriteOrComplain() const;

  std::string path_;
  std::string userKey_;
  std::optional<std::string> seat_;
  std::ostream* err_ = nullptr;
};

struct BotSeatFile::Opened {
  std::optional<BotSeatFile> file;
  std::string error;  // why there is none
};

}  // namespace wabah::bot
