// The web client's main: one App per page, reaching the room service of the server that served
// the page through the browser's WebSocket, signing in through the browser's fetch, and shown by
// the web front end. Players get the menu scene; the browser tests open their own pages with
// ?scene=NAME. The page keeps the player's seat across reloads (BrowserSeatStore) and brings the
// connection back at once when the page comes back (PageLifecycle).

#include <memory>
#include <string>

#include "net/app_room_host.h"
#include "platform/app.h"
#include "scenes/game_scene_builder.h"
#include "scenes/menu_scene_builder.h"
#include "web/audio_test_scene.h"
#include "web/browser_seat_store.h"
#include "web/browser_web_socket_transport.h"
#include "web/draw_bench_scene.h"
#include "web/fetch_http_client.h"
#include "web/http_test_scene.h"
#include "web/page_debug_hook.h"
#include "web/page_lifecycle.h"
#include "web/sign_in_settings.h"
#include "web/touch_test_scene.h"
#include "web/ui_test_scene.h"
#include "web/web_front_end.h"

namespace {

using namespace wabah;

// Test pages sit far above the game's scene indices, out of players' way.
struct TestPage {
  const char* name;
  int sceneIndex;
  void (*build)(platform::App&);
};
constexpr TestPage kTestPages[] = {
    {"touch-test", 900, web::BuildTouchTestScene},
    {"ui-test", 901, web::BuildUiTestScene},
    {"draw-bench", 902, web::BuildDrawBenchScene},
    {"http-test", 903, web::BuildHttpTestScene},
    {"audio-test", 904, web::BuildAudioTestScene},
};

// Registers the menu and game scenes; false (with the reason in the log) when the scene
// configuration built into the client is broken.
bool RegisterGameScenes(platform::App& app, std::string userKey) {
  auto menu = scenes::MenuSceneConfig::Embedded();
  if (!menu) {
    app.GetLog().Write("menu scene configuration refused: " + menu.error);
    return false;
  }
  auto game = scenes::GameSceneConfig::Embedded();
  if (!game) {
    app.GetLog().Write("game scene configuration refused: " + game.error);
    return false;
  }
  net::ConnectSettings connect;
  connect.serverUrl = web::RoomServiceUrl();
  connect.appVersion = "wabah-web";
  connect.userKey = std::move(userKey);
  int gameScene = menu.value->multiplayerScene;
  scenes::MenuSceneBuilder(*menu.value, connect, {web::SignInBaseUrl()}).Register(app);
  scenes::GameSceneBuilder gameBuilder(*game.value);
  if (web::TutorialWanted()) {
    auto help = scenes::HelpConfig::Embedded();
    if (help) {
      gameBuilder.WithHelp(*help.value);
    } else {
      app.GetLog().Write("help pages refused: " + help.error);
    }
  }
  gameBuilder.Register(app, gameScene);
  return true;
}

}  // namespace

int main() {
  // Both live as long as the page: the frame loop keeps running after main returns.
  auto* app = new platform::App();
  net::AttachRoomClient(*app, std::make_unique<web::BrowserWebSocketTransport>());
  app->SetHttpClient(std::make_unique<web::FetchHttpClient>());
  auto* frontEnd = new web::WebFrontEnd(*app);
  // The key goes with the seat: the one the page kept for it, so the room knows the seat is ours.
  app->SetSeatStore(std::make_unique<web::BrowserSeatStore>());
  new web::PageLifecycle(*app, *frontEnd);
  new web::PageDebugHook(*app);

  bool gameReady = RegisterGameScenes(*app, web::BrowserSeatStore::PageUserKey());
  int scene = scenes::MenuSceneBuilder::kSceneIndex;
  std::string requested = web::PageQueryParameter("scene");
  for (const TestPage& page : kTestPages) {
    app->GetSceneManager().Register(page.sceneIndex, page.build);
    if (requested == page.name) scene = page.sceneIndex;
  }
  if (gameReady || scene != scenes::MenuSceneBuilder::kSceneIndex) app->LoadScene(scene);
  frontEnd->Run();
  return 0;
}
