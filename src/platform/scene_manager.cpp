/*
 * Runs scene loads one after another: a request made while a load is running waits in a single
 * slot, and the outermost call drains it.
 */
#include "platform/scene_manager.h"

#include <string>

#include "platform/app.h"

namespace wabah::platform {

void SceneManager::Register(int index, SceneBuilder builder) { builders_[index] = std::move(builder); }

bool SceneManager::LoadScene(int index) {
  if (!Has(index)) {
    app_.GetLog().Write("LoadScene: no scene has index " + std::to_string(index));
    return false;
  }
  if (loading_) {
    // A later request overwrites a waiting one, so only the last is loaded.
    queued_ = index;
    return true;
  }
  loading_ = true;
  LoadNow(index);
  while (queued_) {
    int next = *queued_;
    queued_.reset();
    LoadNow(next);
  }
  loading_ = false;
  return true;
}

void SceneManager::LoadNow(int index) {
  Scene& scene = app_.GetScene();
  scene.FlushDestroyed();
  scene.DestroyAll(SparingKept::Yes);
  current_ = index;
  {
    // A copy: the builder may register scenes itself.
    SceneBuilder builder = builders_.at(index);
    // The inner scope closes the batch before listeners are notified, so components have woken by
    // then.
    Scene::BuildBatch batch(scene);
    builder(app_);
  }
  sceneLoaded_.Invoke(index);
  scene.RunPendingStarts();
  scene.FlushDestroyed();
}

}  // namespace wabah::platform
