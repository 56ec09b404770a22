#pragma once

#include "platform/component.h"

namespace wabah::help {

// The settings screen's switcher: leaves full screen and asks for a 1280 × 720 window where the
// platform allows it, and loads a scene by index.
class GameSettingController : public platform::Component {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  void _OnClickChangeScene(int i);

 protected:
  void Start() override;
};

}  // namespace wabah::help
