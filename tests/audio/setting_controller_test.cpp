/*
 * Checks that volume sliders show as whole percentages in their labels, first the rounding alone
 * and then a controller in a running scene. The labels are filled in the first frame and later
 * change when the handler of their side is called.
 */
#include "audio/setting_controller.h"

#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/slider.h"
#include "platform/text.h"

namespace wabah::audio {
namespace {

TEST(SettingControllerTest, LabelsAreWholePercentagesRoundedHalfAwayFromZero) {
  struct Case {
    float value;
    const char* label;
  };
  // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are real ties. Rounding to even would
  // give 12 for the first, not 13.
  const Case cases[] = {{0, "0"}, {0.5f, "50"}, {0.456f, "46"}, {1, "100"}, {0.004f, "0"}, {0.125f, "13"}, {0.375f, "38"}};
  for (const Case& c : cases) EXPECT_EQ(SettingController::PercentLabel(c.value), c.label) << c.value;
}

TEST(SettingControllerTest, EachLabelFollowsItsOwnSliderFromTheFirstFrame) {
  platform::App app{1};
  platform::Scene& scene = app.GetScene();
  auto& musicSlide = scene.CreateObject("MusicSlider").AddComponent<platform::Slider>();
  auto& sfxSlide = scene.CreateObject("SfxSlider").AddComponent<platform::Slider>();
  auto& musicTM = scene.CreateObject("MusicLabel").AddComponent<platform::Text>("?");
  auto& sfxTM = scene.CreateObject("SfxLabel").AddComponent<platform::Text>("?");
  musicSlide.SetValue(0.7f);
  sfxSlide.SetValue(0.2f);
  auto& labels = scene.CreateObject("Settings").AddComponent<SettingController>();
  labels.musicSlide = &musicSlide;
  labels.sfxSlide = &sfxSlide;
  labels.musicTM = &musicTM;
  labels.sfxTM = &sfxTM;

  app.Frame(0.02f);
  EXPECT_EQ(musicTM.GetText(), "70");
  EXPECT_EQ(sfxTM.GetText(), "20");

  musicSlide.SetValue(0.25f);
  sfxSlide.SetValue(0.75f);
  // No listener is attached to the sliders here, so the handlers are called by hand. The effects
  // slider has already moved, yet its label must keep the old 20.
  labels.sliderMusicChange();
  EXPECT_EQ(musicTM.GetText(), "25");
  EXPECT_EQ(sfxTM.GetText(), "20");
  labels.sliderSFXChange();
  EXPECT_EQ(sfxTM.GetText(), "75");
  EXPECT_FLOAT_EQ(app.GetMusicPlayer().Volume(), 1) << "labels change no volume";
  EXPECT_FLOAT_EQ(app.GetEffectsPlayer().Volume(), 1);
}

}  // namespace
}  // namespace wabah::audio
