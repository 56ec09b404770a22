/*
 * Presses a Toggle and sets it from code, then compares the recorded notifications with the two
 * real changes.
 */
#include "platform/toggle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

TEST(ToggleTest, PressFlipsAndNotifiesWhileInteractable) {
  App app{1};
  auto& toggle = app.GetScene().CreateObject("mute").AddComponent<Toggle>();
  std::vector<bool> seen;
  toggle.OnValueChanged().AddListener([&](bool on) { seen.push_back(on); });

  EXPECT_TRUE(toggle.Press());
  // The press already turned it on, so this adds nothing to seen.
  toggle.SetIsOn(true);
  toggle.SetInteractable(false);
  EXPECT_FALSE(toggle.Press());
  // Being non-interactable stops Press only; code still sets the value and notifies.
  toggle.SetIsOn(false);
  toggle.SetIsOnWithoutNotify(true);
  EXPECT_THAT(seen, ElementsAre(true, false));
  EXPECT_TRUE(toggle.IsOn());
}

}  // namespace
}  // namespace wabah::platform
