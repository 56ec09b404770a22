#pragma once

#include <cstdint>
#include <vector>

#include "platform/component.h"

namespace wabah::platform {
class Sprite;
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

// The outbreak track: one level picture per level, only the current one opaque. A tap on a space
// asks for that level; the step is a table change that every peer applies in the room's order,
// and only a step of one is taken. The defeat check reads `currentLevel`.
class OutbreakLevel : public platform::Component {
 public:
  OutbreakLevel();

  int currentLevel = 0;
  std::vector<platform::Sprite*> allLevel;
  audio::SoundManager* sm = nullptr;
  net::NetIdentity* pv = nullptr;
  input::GestureDetector* gd = nullptr;

  // The tap on the space of `level`: sent unless the pointer is over the interface.
  void ChangeLevel(int level);
  void RPC_ChangeLevel(int32_t myLevel);
  // Shows `currentLevel` alone (the scene's start value).
  void ShowLevel();

 protected:
  void Awake() override;
};

}  // namespace wabah::flow
