/*
 * Drives one Slider through its setters and compares the notifications its listener recorded, in
 * order, with the expected values. SliderTest gives each test a fresh app and an empty record.
 */
#include "platform/slider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

class SliderTest : public ::testing::Test {
 protected:
  SliderTest() {
    slider = &app.GetScene().CreateObject("musicSlide").AddComponent<Slider>();
    slider->OnValueChanged().AddListener([this](float v) { seen.push_back(v); });
  }

  App app{1};
  Slider* slider;
  std::vector<float> seen;
};

TEST_F(SliderTest, SetValueClampsAndNotifiesOnlyOnChange) {
  slider->SetValue(0.5f);
  slider->SetValue(0.5f);
  slider->SetValue(3);
  slider->SetValue(-1);
  slider->SetValueWithoutNotify(0.25f);
  EXPECT_THAT(seen, ElementsAre(0.5f, 1.0f, 0.0f));
  EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
}

TEST_F(SliderTest, NarrowingTheRangePullsTheValueIn) {
  slider->SetValue(0.9f);
  // 0.9 lies above the new maximum of 0.5, so the range change itself moves the value and
  // notifies.
  slider->SetRange(0, 0.5f);
  EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
  EXPECT_THAT(seen, ElementsAre(0.9f, 0.5f));
}

}  // namespace
}  // namespace wabah::platform
