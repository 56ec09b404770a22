#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wabah::platform {

// Where a peer keeps the text of its seat between runs of the program (a browser tab's storage,
// a file of a headless peer), so that a reloaded page or a restarted peer takes its seat back.
// Nothing else the game holds is ever written anywhere.
class SeatStore {
 public:
  virtual ~SeatStore() = default;
  virtual std::optional<std::string> Load() = 0;
  virtual void Save(std::string_view seat) = 0;
  // The player left the game: nothing is to be taken back.
  virtual void Clear() = 0;
};

}  // namespace wabah::platform
