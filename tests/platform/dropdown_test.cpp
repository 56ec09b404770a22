/*
 * Checks that a dropdown keeps its value on an existing option and that its listeners run only
 * when SetValue really changes it.
 */
#include "platform/dropdown.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

TEST(DropdownTest, ValueStaysOnAnExistingOptionAndNotifiesOnChange) {
  App app{1};
  auto& dropdown = app.GetScene().CreateObject("difficulty").AddComponent<Dropdown>();
  std::vector<int> seen;
  dropdown.OnValueChanged().AddListener([&](int v) { seen.push_back(v); });
  EXPECT_EQ(dropdown.CaptionText(), "");

  dropdown.AddOptions({"easy", "medium", "hard"});
  dropdown.SetValue(2);
  // With three options, 7 clamps to 2, which is already the value, so nothing is notified; -1
  // clamps to 0 and is.
  dropdown.SetValue(7);
  dropdown.SetValue(-1);
  EXPECT_THAT(seen, ElementsAre(2, 0));
  EXPECT_EQ(dropdown.CaptionText(), "easy");

  dropdown.SetValueWithoutNotify(1);
  EXPECT_EQ(dropdown.CaptionText(), "medium");
  dropdown.ClearOptions();
  EXPECT_EQ(dropdown.Value(), 0);
  EXPECT_THAT(seen, ElementsAre(2, 0));
}

}  // namespace
}  // namespace wabah::platform
