#include "web/page_lifecycle.h"

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>

#include "net/app_room_host.h"
#include "platform/app.h"
#include "web/web_front_end.h"

namespace wabah::web {

EM_JS(void, JsBackInRoom, (), { Module.wabahPage.backInRoom(); });

namespace {

PageLifecycle* current = nullptr;

void OnPageBack(const std::string& why, double nowMs) {
  if (current) current->Back(why, nowMs);
}

}  // namespace

EMSCRIPTEN_BINDINGS(wabah_page_lifecycle) { emscripten::function("wabahPageBack", &OnPageBack); }

PageLifecycle::PageLifecycle(platform::App& app, WebFrontEnd& frontEnd) : app_(app), frontEnd_(frontEnd) {
  current = this;
  if (net::RoomClient* client = net::FindRoomClient(app_)) client->AddListener(*this);
}

PageLifecycle::~PageLifecycle() {
  if (net::RoomClient* client = net::FindRoomClient(app_)) client->RemoveListener(*this);
  if (current == this) current = nullptr;
}

void PageLifecycle::Back(const std::string& why, double nowMs) {
  net::RoomClient* client = net::FindRoomClient(app_);
  if (!client) return;
  app_.GetLog().Write("The page is back (" + why + "): the room connection is tested");
  // A frame first, so that the room client's time is now and not the last frame before the page
  // went away: the test's deadline counts from the return, and what arrived meanwhile (a close
  // of the connection) is taken in before the test.
  frontEnd_.Tick(nowMs);
  client->CheckConnectionNow(kBackDeadline);
}

void PageLifecycle::OnCaughtUp() { JsBackInRoom(); }

}  // namespace wabah::web
