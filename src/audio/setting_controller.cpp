#include "audio/setting_controller.h"

#include <cmath>
#include <cstdio>

#include "platform/slider.h"
#include "platform/text.h"

namespace wabah::audio {

std::string SettingController::PercentLabel(float value) {
  // Multiplied in float, the precision the slider holds its value in.
  float percent = std::round(value * 100.0f);
  // No "-0" from a slider that reaches just below zero.
  if (percent == 0) percent = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(percent));
  return text;
}

void SettingController::Start() {
  ShowValue(musicSlide, musicTM);
  ShowValue(sfxSlide, sfxTM);
}

void SettingController::sliderMusicChange() { ShowValue(musicSlide, musicTM); }

void SettingController::sliderSFXChange() { ShowValue(sfxSlide, sfxTM); }

void SettingController::ShowValue(const platform::Slider* slider, platform::Text* label) {
  if (slider && label) label->SetText(PercentLabel(slider->Value()));
}

}  // namespace wabah::audio
