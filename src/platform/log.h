#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace wabah::platform {

// The developer's diagnostic log of one App. Lines are kept in the order written, so tests can
// compare whole sequences; they are never shown to players. A line may also be echoed to a stream
// (a native peer's stderr) or handed to a listener (the browser console).
class Log {
 public:
  void Write(std::string line);

  const std::vector<std::string>& Lines() const { return lines_; }
  // Lines written since the App started, dropped ones included.
  size_t TotalWritten() const { return totalWritten_; }
  void Clear() { lines_.clear(); }

  // Keeps at most `capacity` of the latest lines (0: keep everything, the default).
  void SetCapacity(size_t capacity);
  // Each line is echoed with a trailing newline; null stops echoing.
  void SetEcho(std::ostream* echo) { echo_ = echo; }
  void SetListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

 private:
  std::vector<std::string> lines_;
  size_t totalWritten_ = 0;
  size_t capacity_ = 0;
  std::ostream* echo_ = nullptr;
  std::function<void(const std::string&)> listener_;
};

}  // namespace wabah::platform
