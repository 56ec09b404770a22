#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "web/canvas_renderer.h"
#include "web/dom_renderer.h"
#include "web/web_audio.h"
#include "web/web_input.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::web {

// The browser front end of one App: it runs the App's frames from the page's animation frames,
// feeds the page's input in between, and at the end of every frame shows the interface elements
// (DomRenderer), draws the board (CanvasRenderer) and plays the audio players (WebAudio). It is
// the App's scene preparation too: a scene switch for the room waits until the page has the
// game's pictures, and the loading screen shows how many it has.
//
// The page has one game, so one front end runs at a time: the page's event handlers reach it
// through the functions it binds on Module.
class WebFrontEnd {
 public:
  explicit WebFrontEnd(platform::App& app);
  ~WebFrontEnd();
  WebFrontEnd(const WebFrontEnd&) = delete;
  WebFrontEnd& operator=(const WebFrontEnd&) = delete;

  // Starts the frame loop: one App frame per animation frame while the page is visible, and about
  // one a second while it is hidden, so the room connection keeps its heartbeat.
  void Run();
  // One frame at page time `nowMs` (milliseconds).
  void Tick(double nowMs);

  // Tells the window the page's real size and mode, passing a new request of the game on.
  void ApplyViewport();

  DomRenderer& Dom() { return dom_; }
  WebInput& Input() { return input_; }
  WebAudio& Audio() { return audio_; }

  static WebFrontEnd* Current();

 private:
  void Draw();

  platform::App& app_;
  DomRenderer dom_;
  CanvasRenderer canvas_;
  WebInput input_;
  WebAudio audio_;
  double lastTickMs_ = -1;
  bool shownReady_ = false;
  int shownScene_ = -2;
  uint64_t seenWindowRequest_ = 0;
};

// The page's address: a query parameter of it ("" when absent), and the room service's address
// on the server that served the page (ws://host:port/ws, wss:// for an https page).
std::string PageQueryParameter(const std::string& name);
std::string RoomServiceUrl();
// The server that served the page, "http(s)://host:port/".
std::string PageOrigin();

}  // namespace wabah::web
