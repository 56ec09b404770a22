#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/seat_store.h"

namespace wabah::web {

// The seat of a browser page, kept by the page (src/web/page_session.js): for the tab in its
// sessionStorage, so a reload takes the seat back, and for the room in localStorage under the
// room's name, with the user key, so that opening the room's address again after the tab was
// closed takes it back as well. Saving a seat also shows the room in the page's address
// (?room=NAME); clearing it forgets both and takes the room out of the address.
class BrowserSeatStore final : public platform::SeatStore {
 public:
  // The user key this page says hello with: the one kept with the seat it starts with, else the
  // tab's, else a new one from the browser's cryptographic source. Never shown or logged.
  static std::string PageUserKey();

  std::optional<std::string> Load() override;
  void Save(std::string_view seat) override;
  void Clear() override;
};

}  // namespace wabah::web
