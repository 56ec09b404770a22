#include "platform/log.h"

#include <ostream>

namespace wabah::platform {

void Log::Write(std::string line) {
  ++totalWritten_;
  if (echo_) *echo_ << line << '\n';
  if (listener_) listener_(line);
  lines_.push_back(std::move(line));
  // Trimmed in chunks so that a capped log costs amortised constant time per line.
  if (capacity_ > 0 && lines_.size() >= 2 * capacity_) {
    lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(capacity_));
  }
}

void Log::SetCapacity(size_t capacity) {
  capacity_ = capacity;
  if (capacity_ > 0 && lines_.size() > capacity_) {
    lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(capacity_));
  }
}

}  // namespace wabah::platform
