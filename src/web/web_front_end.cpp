/*
 * Connects the App with the page in both directions. The page calls the bound functions, which
 * pass input, ended clips and ticks to the current front end and do nothing while there is none.
 * Tick runs an App frame, and the App's draw hook runs Draw, which updates the elements, the board
 * and the sound. ApplyViewport is called around these steps so that the window and the canvas
 * follow the browser.
 */
#include "web/web_front_end.h"

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include "net/app_room_host.h"
#include "platform/app.h"

namespace wabah::web {

EM_JS(double, JsViewportWidth, (), { return Module.wabahWeb.viewport()[0]; });
EM_JS(double, JsViewportHeight, (), { return Module.wabahWeb.viewport()[1]; });
EM_JS(double, JsPixelRatio, (), { return Module.wabahWeb.viewport()[2]; });
EM_JS(void, JsStartLoop, (), { Module.wabahWeb.startLoop(); });
EM_JS(void, JsPageReady, (), { Module.wabahWeb.pageReady(); });
EM_JS(void, JsShowScene, (int index), { Module.wabahWeb.showScene(index); });
EM_JS(void, JsRecordFrame, (bool drewBoard, double boardMs, int drawn, double elementWrites), {
  Module.wabahWeb.recordFrame(drewBoard, boardMs, drawn, elementWrites);
});
EM_JS(void, JsConsoleLog, (const char* line), { Module.wabahWeb.log(UTF8ToString(line)); });
EM_JS(void, JsSetFullScreen, (bool on), { Module.wabahWeb.setFullScreen(on); });
EM_JS(bool, JsIsFullScreen, (), { return document.fullscreenElement != null; });
EM_JS(double, JsPreparePictures, (), { return Module.wabahWeb.preparePictures(); });

namespace {

WebFrontEnd* current = nullptr;

void OnUiEvent(const std::string& kind, double objectId, const std::string& text, double number) {
  if (!current) return;
  UiEventKind which;
  if (kind == "click") {
    which = UiEventKind::Click;
  } else if (kind == "input") {
    which = UiEventKind::Input;
  } else if (kind == "change") {
    which = UiEventKind::Change;
  } else if (kind == "focus") {
    which = UiEventKind::Focus;
  } else if (kind == "blur") {
    which = UiEventKind::Blur;
  } else {
    // An unknown kind is dropped, since which would have no value.
    return;
  }
  // The id arrives as a double, which is exact up to 2 to the power 53.
  current->Dom().HandleEvent(which, static_cast<uint64_t>(objectId), text, number);
  // Still inside the player's tap: the one moment a browser grants full screen.
  current->ApplyViewport();
}

void OnPointer(const std::string& phase, float x, float y, int button) {
  if (current) current->Input().Pointer(phase, x, y, button);
}

void OnTouch(const std::string& phase, int id, float x, float y) {
  if (current) current->Input().Touch(phase, id, x, y);
}

void OnWheel(float notches) {
  if (current) current->Input().Wheel(notches);
}

void OnKey(bool down, int key) {
  if (current) current->Input().Key(down, key);
}

void OnOverUi(bool over) {
  if (current) current->Input().OverInterface(over);
}

void OnAudioEnded(int player, double generation) {
  if (current) current->Audio().ClipEnded(player, static_cast<uint32_t>(generation));
}

void OnTick(double nowMs) {
  if (current) current->Tick(nowMs);
}

}  // namespace

EMSCRIPTEN_BINDINGS(wabah_web_front_end) {
  emscripten::function("wabahUiEvent", &OnUiEvent);
  emscripten::function("wabahPointer", &OnPointer);
  emscripten::function("wabahTouch", &OnTouch);
  emscripten::function("wabahWheel", &OnWheel);
  emscripten::function("wabahKey", &OnKey);
  emscripten::function("wabahOverUi", &OnOverUi);
  emscripten::function("wabahAudioEnded", &OnAudioEnded);
  emscripten::function("wabahTick", &OnTick);
}

WebFrontEnd* WebFrontEnd::Current() { return current; }

WebFrontEnd::WebFrontEnd(platform::App& app)
    : app_(app), dom_(app.GetScene()), canvas_(app), input_(app.GetInput()), audio_(app) {
  current = this;
  app_.SetDrawHook([this] { Draw(); });
  // A scene switch for the room waits, on the loading screen, until the game's pictures are in.
  app_.GetServices().Emplace<net::ScenePreparation>(
      net::ScenePreparation{[](int32_t) { return JsPreparePictures(); }});
  app_.GetLog().SetListener([](const std::string& line) { JsConsoleLog(line.c_str()); });
}

WebFrontEnd::~WebFrontEnd() {
  // The draw hook captures this, so it must be off before the members go.
  app_.SetDrawHook(nullptr);
  app_.GetServices().Remove<net::ScenePreparation>();
  app_.GetLog().SetListener(nullptr);
  if (current == this) current = nullptr;
}

void WebFrontEnd::Run() { JsStartLoop(); }

void WebFrontEnd::Tick(double nowMs) {
  // The first tick has no predecessor and counts as a sixtieth of a second; later, 1000 followed
  // by 1016 gives 0.016 seconds.
  double dt = lastTickMs_ < 0 ? 1.0 / 60 : (nowMs - lastTickMs_) / 1000;
  lastTickMs_ = nowMs;
  // A page time that runs backwards gives a frame of no length instead of a negative one.
  if (dt < 0) dt = 0;

  // Done before the frame, so the game code in it sees the current size.
  ApplyViewport();
  app_.Frame(static_cast<float>(dt));
  if (!shownReady_) {
    shownReady_ = true;
    JsPageReady();
  }
}

void WebFrontEnd::ApplyViewport() {
  platform::Window& window = app_.GetWindow();
  // The game may ask for a size or a mode; the page has the size the browser gives it, and full
  // screen only when the browser allows it (inside a tap), so the request is passed on and the
  // window is told what there really is.
  if (window.RequestRevision() != seenWindowRequest_) {
    seenWindowRequest_ = window.RequestRevision();
    // A request that leaves the mode as it is does not call into the browser.
    if (window.IsFullScreen() != JsIsFullScreen()) JsSetFullScreen(window.IsFullScreen());
  }
  // A switch that was refused or is not finished reads as the old mode until a later call finds it
  // changed.
  window.SetActualMode(JsIsFullScreen() ? platform::WindowMode::FullScreen : platform::WindowMode::Windowed);
  int width = static_cast<int>(JsViewportWidth());
  int height = static_cast<int>(JsViewportHeight());
  // A page that reports no size, such as 0 by 0, leaves the window at its last one.
  if (width > 0 && height > 0 && (window.Width() != width || window.Height() != height)) {
    window.SetActualSize(width, height);
  }
  canvas_.SetViewport(window.Width(), window.Height(), JsPixelRatio());
}

void WebFrontEnd::Draw() {
  // The page tells which scene it shows (body[data-scene]), for its CSS and its tests.
  int scene = app_.GetSceneManager().CurrentIndex();
  // shownScene_ starts at -2, so a first index of 0 is reported too.
  if (scene != shownScene_) {
    shownScene_ = scene;
    JsShowScene(scene);
  }
  // The frame's game code may have made a new window request since Tick applied the viewport.
  ApplyViewport();
  dom_.Sync();
  double start = emscripten_get_now();
  bool drew = canvas_.Draw();
  // The board time covers the canvas alone, and is 0 when nothing was drawn.
  JsRecordFrame(drew, drew ? emscripten_get_now() - start : 0, canvas_.LastDrawnCount(),
                static_cast<double>(dom_.ElementWrites()));
  audio_.Update();
}

// An absent parameter and an empty one both give an empty string, so callers cannot tell them
// apart.
std::string PageQueryParameter(const std::string& name) {
  emscripten::val params =
      emscripten::val::global("URLSearchParams").new_(emscripten::val::global("location")["search"]);
  emscripten::val value = params.call<emscripten::val>("get", name);
  return value.isNull() ? std::string() : value.as<std::string>();
}

std::string RoomServiceUrl() {
  emscripten::val location = emscripten::val::global("location");
  // location.protocol includes the colon. A page on https needs wss, since browsers block
  // unencrypted sockets from it.
  std::string protocol = location["protocol"].as<std::string>() == "https:" ? "wss://" : "ws://";
  return protocol + location["host"].as<std::string>() + "/ws";
}

// location.origin has no slash at its end, so one is added.
std::string PageOrigin() { return emscripten::val::global("location")["origin"].as<std::string>() + "/"; }

}  // namespace wabah::web
