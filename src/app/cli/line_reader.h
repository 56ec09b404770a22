#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace wabah::cli {

// Reads lines of a stream on a thread of its own, so the caller's loop never blocks on input
// while the connection has something to say.
class LineReader {
 public:
  // Starts reading `input`, which must outlive the process's use of it (standard input does).
  explicit LineReader(std::istream& input);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line read, if one is waiting.
  std::optional<std::string> TryTake();
  // The input ended and every line was taken.
  bool Ended();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace wabah::cli
