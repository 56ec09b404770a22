#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::platform {
class Slider;
class Text;
}  // namespace wabah::platform

namespace wabah::audio {

// Keeps two percentage labels in step with the two volume sliders. It changes no volume: the
// SoundManager does that from the same sliders. The scene builder binds the sliders' change
// listeners to sliderMusicChange and sliderSFXChange.
class SettingController : public platform::Component {
 public:
  platform::Slider* musicSlide = nullptr;
  platform::Slider* sfxSlide = nullptr;
  platform::Text* musicTM = nullptr;
  platform::Text* sfxTM = nullptr;

  void sliderMusicChange();
  void sliderSFXChange();

  // A slider value 0..1 as a whole percentage without a sign, halves rounded away from zero:
  // 0.456 -> "46", 1 -> "100".
  static std::string PercentLabel(float value);

 protected:
  void Start() override;

 private:
  static void ShowValue(const platform::Slider* slider, platform::Text* label);
};

}  // namespace wabah::audio
