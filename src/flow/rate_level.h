#pragma once

#include <cstdint>
#include <vector>

#include "platform/component.h"

namespace wabah::platform {
class SceneObject;
}  // namespace wabah::platform

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::audio {
class SoundManager;
}  // namespace wabah::audio

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::flow {

// The infection-rate track: one marker that stands on the current level's space. A tap on a space
// asks for that level; the step is a table change that every peer applies in the room's order,
// and only a step of one along the track is taken.
class RateLevel : public platform::Component {
 public:
  RateLevel();

  std::vector<platform::SceneObject*> allLevel;
  platform::SceneObject* mark = nullptr;
  audio::SoundManager* sm = nullptr;
  input::GestureDetector* gd = nullptr;
  int currentLevel = 0;
  net::NetIdentity* pv = nullptr;

  // The tap on the space of `level`: sent unless the pointer is over the interface.
  void ChangeLevel(int level);
  void RPC_ChangeLevel(int32_t indexLevel);

 protected:
  void Awake() override;
};

}  // namespace wabah::flow
