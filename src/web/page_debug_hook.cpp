/*
 * Binds three functions on Module that read the table, report the room status or alter this page's
 * own table. Each asks DebugApp for the App, which it reaches through the current hook, so without
 * an enabled hook they return an empty string or false.
 */
#include "web/page_debug_hook.h"

#include <emscripten/bind.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "flow/game_table.h"
#include "net/app_room_host.h"
#include "platform/app.h"
#include "platform/scene.h"
#include "players/player_all.h"
#include "web/web_front_end.h"

namespace wabah::web {
namespace {

PageDebugHook* current = nullptr;

platform::App* DebugApp() {
  PageDebugHook* hook = PageDebugHook::Current();
  return hook && hook->Enabled() ? &hook->GetApp() : nullptr;
}

std::string Table() {
  platform::App* app = DebugApp();
  if (!app) return {};
  return flow::GameTableJson(*app).value_or(std::string());
}

std::string Status() {
  platform::App* app = DebugApp();
  if (!app) return {};
  nlohmann::ordered_json status;
  status["scene"] = app->GetSceneManager().CurrentIndex();
  const net::RoomClient* room = net::FindRoomClient(*app);
  // Without a room client the flags are false, the name is empty and the numbers are 0, so the
  // JSON keeps the same keys.
  status["connected"] = room && room->IsConnected();
  status["inRoom"] = room && room->InRoom();
  status["catchingUp"] = room && room->CatchingUp();
  status["room"] = room && room->InRoom() ? room->RoomName() : std::string();
  status["actor"] = room ? room->LocalActor() : 0;
  status["lastApplied"] = room ? room->LastAppliedItem() : 0;
  const std::optional<std::string> table = flow::GameTableJson(*app);
  status["digest"] = table ? flow::TableDigest(*table) : std::string();
  return status.dump();
}

// One rail piece more in this page's supply, and no one told.
bool AlterTable() {
  platform::App* app = DebugApp();
  if (!app) return false;
  // Inactive objects are searched too, so a roster on a hidden object is still found.
  auto* roster = app->GetScene().FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include);
  if (!roster) return false;
  ++roster->amountRail;
  return true;
}

}  // namespace

EMSCRIPTEN_BINDINGS(wabah_page_debug_hook) {
  emscripten::function("wabahDebugTable", &Table);
  emscripten::function("wabahDebugStatus", &Status);
  emscripten::function("wabahDebugAlterTable", &AlterTable);
}

// The query is read once, here; the hook does not switch on or off later.
PageDebugHook::PageDebugHook(platform::App& app) : app_(app), enabled_(PageQueryParameter("debug") == "1") {
  current = this;
}

PageDebugHook::~PageDebugHook() {
  // A hook made later may have taken the place, and it must stay registered.
  if (current == this) current = nullptr;
}

PageDebugHook* PageDebugHook::Current() { return current; }

}  // namespace wabah::web
