#include "app/cli/line_reader.h"

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace wabah::cli {

struct LineReader::Shared {
  std::mutex mutex;
  std::deque<std::string> lines;
  bool ended = false;
};

LineReader::LineReader(std::istream& input) : shared_(std::make_shared<Shared>()) {
  // The thread may be blocked in a read when the program is done with the input, so it is not
  // joined: it holds its own share of the queue and ends with the input or the process.
  std::thread([shared = shared_, &input] {
    std::string line;
    while (std::getline(input, line)) {
      std::lock_guard lock(shared->mutex);
      shared->lines.push_back(std::move(line));
    }
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
  }).detach();
}

LineReader::~LineReader() = default;

std::optional<std::string> LineReader::TryTake() {
  std::lock_guard lock(shared_->mutex);
  if (shared_->lines.empty()) return std::nullopt;
  std::string line = std::move(shared_->lines.front());
  shared_->lines.pop_front();
  return line;
}

bool LineReader::Ended() {
  std::lock_guard lock(shared_->mutex);
  return shared_->ended && shared_->lines.empty();
}

}  // namespace wabah::cli
