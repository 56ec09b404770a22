#include "web/browser_seat_store.h"

#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include "net/user_key.h"
#include "rooms/stored_seat.h"

namespace wabah::web {
namespace {

emscripten::val Page() { return emscripten::val::module_property("wabahPage"); }

}  // namespace

std::string BrowserSeatStore::PageUserKey() {
  emscripten::val page = Page();
  std::string key = page.isUndefined() ? std::string() : page.call<std::string>("userKey");
  if (net::IsUsableUserKey(key)) return key;
  // The page could not give one the service takes: a key of the game's own, kept from now on.
  key = net::MakeUserKey();
  if (!page.isUndefined()) page.call<void>("setUserKey", key);
  return key;
}

std::optional<std::string> BrowserSeatStore::Load() {
  emscripten::val page = Page();
  if (page.isUndefined()) return std::nullopt;
  std::string seat = page.call<std::string>("loadSeat");
  if (seat.empty()) return std::nullopt;
  return seat;
}

void BrowserSeatStore::Save(std::string_view seat) {
  emscripten::val page = Page();
  // The room's entry is kept under the name the seat names.
  const std::optional<rooms::StoredSeat> parsed = rooms::StoredSeat::FromText(seat);
  if (page.isUndefined() || !parsed) return;
  page.call<void>("saveSeat", parsed->roomName, std::string(seat));
}

void BrowserSeatStore::Clear() {
  emscripten::val page = Page();
  if (!page.isUndefined()) page.call<void>("clearSeat");
}

}  // namespace wabah::web
