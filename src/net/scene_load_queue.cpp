#include "net/scene_load_queue.h"

#include <algorithm>

#include "net/room_client.h"

namespace wabah::net {

void SceneLoadQueue::Queue(int32_t sceneIndex) {
  loads_.push_back({sceneIndex});
  // Asked at once, so that the fetching starts and the progress means something from now on.
  if (loads_.size() == 1) loads_.front().progress = Preparation(sceneIndex);
}

void SceneLoadQueue::Advance() {
  if (loads_.empty()) return;
  if (loads_.front().prepared) {
    const int32_t sceneIndex = loads_.front().sceneIndex;
    loads_.pop_front();
    host_.LoadScene(sceneIndex);
    if (!loads_.empty()) loads_.front().progress = Preparation(loads_.front().sceneIndex);
    return;
  }
  Load& load = loads_.front();
  load.progress = Preparation(load.sceneIndex);
  load.prepared = load.progress >= 1.0;
}

double SceneLoadQueue::Preparation(int32_t sceneIndex) {
  const double progress = host_.PrepareScene(sceneIndex);
  // A front end that reports nonsense must not hold the room's stream for ever.
  if (!(progress < 1.0)) return 1.0;
  return std::max(progress, 0.0);
}

}  // namespace wabah::net
