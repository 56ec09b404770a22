/*
 * Sets the window's mode and size once at start, leaving full screen first, and loads scenes by
 * index, logging an index the app refuses.
 */
#include "help/game_setting_controller.h"

#include "platform/app.h"
#include "platform/window.h"

namespace wabah::help {

void GameSettingController::Start() {
  platform::Window& window = GetApp().GetWindow();
  if (window.IsFullScreen()) window.SetFullScreen(false);
  window.SetResolution(kWidth, kHeight, platform::WindowMode::Windowed);
}

void GameSettingController::_OnClickChangeScene(int i) {
  if (!GetApp().LoadScene(i)) WriteLog("GameSettingController: no scene with index " + std::to_string(i));
}

}  // namespace wabah::help
