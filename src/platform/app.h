#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio_player.h"
#include "platform/frame_clock.h"
#include "platform/http_client.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/pointer_dispatcher.h"
#include "platform/prefab_library.h"
#include "platform/random.h"
#include "platform/seat_store.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/service_registry.h"
#include "platform/static_registry.h"
#include "platform/window.h"

namespace wabah::platform {

// One peer: everything the game's components stand on, with no state shared between Apps, so a
// test can run several peers in one process.
//
// A frame (Frame(dt)) runs these steps in order, each followed by the destroys it asked for:
//   1. the message pump (SetMessagePump): the room-service client dispatches the room messages
//      queued since the last frame, one at a time in arrival order;
//   2. completions of HTTP requests that finished before this frame began;
//   3. pending Starts;
//   4. pointer events on board objects (OnPress, OnHover, OnHoverExit, OnTap);
//   5. Update of every running component;
//   then memory of destroyed objects is released, the front end draws (SetDrawHook) and the
//   input's per-frame edges are cleared.
class App {
 public:
  // Seeds the random source from the system unless a seed is given. The HTTP client starts as a
  // FakeHttpClient with nothing scripted; native front ends set a CurlHttpClient.
  App();
  explicit App(uint64_t randomSeed);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void Frame(float dt);

  // The room-service seam: the client registers its dispatch step here (and keeps itself in
  // GetServices() or next to the App). It runs first in every frame; null removes it.
  void SetMessagePump(std::function<void()> dispatchQueued) { messagePump_ = std::move(dispatchQueued); }
  // The front end's draw step, run at the end of every frame.
  void SetDrawHook(std::function<void()> draw) { draw_ = std::move(draw); }

  Scene& GetScene() { return scene_; }
  SceneManager& GetSceneManager() { return sceneManager_; }
  bool LoadScene(int index) { return sceneManager_.LoadScene(index); }
  PrefabLibrary& GetPrefabs() { return prefabs_; }
  PointerDispatcher& GetPointer() { return pointer_; }
  Input& GetInput() { return input_; }
  AudioPlayer& GetMusicPlayer() { return music_; }
  AudioPlayer& GetEffectsPlayer() { return effects_; }
  Log& GetLog() { return log_; }
  Random& GetRandom() { return random_; }
  const FrameClock& GetClock() const { return clock_; }
  Window& GetWindow() { return window_; }
  StaticRegistry& GetStatics() { return statics_; }
  ServiceRegistry& GetServices() { return services_; }

  HttpClient& GetHttp() { return *http_; }
  void SetHttpClient(std::unique_ptr<HttpClient> http);
  // Null unless the front end keeps seats across runs.
  SeatStore* GetSeatStore() { return seatStore_.get(); }
  void SetSeatStore(std::unique_ptr<SeatStore> store) { seatStore_ = std::move(store); }

  // Destroys every object, kept ones included, running OnDisable and OnDestroy, for a peer that
  // wants its components to say goodbye. Destroying the App alone skips those callbacks. Memory
  // goes at the end of the next frame or with the App.
  void Shutdown();

 private:
  // Declared first, destroyed last: everything below may write to the log or use a service.
  Log log_;
  ServiceRegistry services_;
  Random random_;
  FrameClock clock_;
  Window window_;
  Input input_;
  AudioPlayer music_;
  AudioPlayer effects_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<SeatStore> seatStore_;
  StaticRegistry statics_;
  std::function<void()> messagePump_;
  std::function<void()> draw_;
  bool inFrame_ = false;
  // The scene goes first, while every service its components point at still exists.
  Scene scene_;
  SceneManager sceneManager_;
  PrefabLibrary prefabs_;
  PointerDispatcher pointer_;
};

}  // namespace wabah::platform
