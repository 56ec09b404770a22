/*
 * Wires one peer together and drives its frame. Callbacks run between flushes of destroyed
 * objects, so each step starts with the earlier step's destroys settled, and their memory is freed
 * only after Update.
 */
#include "platform/app.h"

#include <random>

#include "platform/fake_http_client.h"

namespace wabah::platform {

namespace {

uint64_t SystemSeed() {
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device();
}

}  // namespace

App::App() : App(SystemSeed()) {}

// Members are built in header order, so scene_, log_ and input_ exist before prefabs_ and pointer_
// take them.
App::App(uint64_t randomSeed)
    : random_(randomSeed),
      http_(std::make_unique<FakeHttpClient>()),
      scene_(*this),
      sceneManager_(*this),
      prefabs_(scene_, log_),
      pointer_(scene_, input_) {}

App::~App() = default;

void App::SetHttpClient(std::unique_ptr<HttpClient> http) {
  // Null falls back to a fake, so GetHttp has a client to dereference.
  http_ = http ? std::move(http) : std::make_unique<FakeHttpClient>();
}

void App::Frame(float dt) {
  if (inFrame_) {
    log_.Write("Frame: called from inside a frame; ignored");
    return;
  }
  inFrame_ = true;
  clock_.Advance(dt);
  // Taken before anything runs, so a request sent during this frame completes in a later one.
  auto finishedRequests = http_->TakeCompleted();

  if (messagePump_) messagePump_();
  scene_.FlushDestroyed();
  for (auto& completion : finishedRequests) completion();
  scene_.FlushDestroyed();
  scene_.RunPendingStarts();
  scene_.FlushDestroyed();
  pointer_.Dispatch();
  scene_.FlushDestroyed();
  scene_.UpdateAll(dt);
  scene_.FlushDestroyed();
  scene_.FreeGraveyard();

  if (draw_) draw_();
  input_.EndFrame();
  inFrame_ = false;
}

void App::Shutdown() {
  scene_.FlushDestroyed();
  scene_.DestroyAll(SparingKept::No);
}

}  // namespace wabah::platform
