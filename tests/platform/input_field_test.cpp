/*
 * Exercises an input field's text, focus and content type, with the fixture journalling both of
 * its events. Text goes through the character limit before it is kept, change events depend on the
 * text differing, and end-edit events depend on focus being lost.
 */
#include "platform/input_field.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

class InputFieldTest : public ::testing::Test {
 protected:
  InputFieldTest() {
    field = &app.GetScene().CreateObject("passwordField").AddComponent<InputField>();
    field->OnValueChanged().AddListener([this](const std::string& t) { changes.push_back(t); });
    field->OnEndEdit().AddListener([this](const std::string& t) { ends.push_back(t); });
  }

  App app{1};
  InputField* field;
  std::vector<std::string> changes;
  std::vector<std::string> ends;
};

TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
  field->SetCharacterLimit(4);
  struct Case {
    const char* typed;
    const char* kept;
  };
  // The limit is 4 characters: the curly apostrophe takes three bytes and each accented letter
  // two, yet each counts as one. The apostrophe literal is split because the following d is a hex
  // digit and would be read as part of the escape.
  const Case cases[] = {
      {"abc", "abc"},
      {"abcdef", "abcd"},
      {"you\xE2\x80\x99"
       "d",
       "you\xE2\x80\x99"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
  };
  for (const Case& c : cases) {
    field->SetText(c.typed);
    EXPECT_EQ(field->GetText(), c.kept) << c.typed;
  }
  // Lowering the limit also trims text already held, here from four letters to two.
  field->SetCharacterLimit(2);
  EXPECT_EQ(field->GetText(), "\xC3\xA9\xC3\xA9");
}

TEST_F(InputFieldTest, ChangeListenersRunOnlyForARealChange) {
  field->SetText("secret");
  field->SetText("secret");
  field->SetTextWithoutNotify("quiet");
  // This counts as a change because the silent call left "quiet" in the field.
  field->SetText("");
  EXPECT_THAT(changes, ElementsAre("secret", ""));
}

TEST_F(InputFieldTest, EndEditRunsWhenAFocusedFieldLosesFocus) {
  field->Deactivate();
  EXPECT_THAT(ends, ElementsAre());
  field->Activate();
  EXPECT_TRUE(field->IsFocused());
  field->SetText("user");
  field->Deactivate();
  // The field has already lost focus, so a second call adds no further end-edit event.
  field->Deactivate();
  EXPECT_THAT(ends, ElementsAre("user"));
  EXPECT_FALSE(field->IsFocused());
}

TEST_F(InputFieldTest, PasswordModeTogglesWithoutTouchingTheText) {
  field->SetText("p\"w\\d");
  field->SetContentType(InputContentType::Password);
  EXPECT_TRUE(field->IsPassword());
  field->SetContentType(InputContentType::Standard);
  EXPECT_FALSE(field->IsPassword());
  EXPECT_EQ(field->GetText(), "p\"w\\d");
}

}  // namespace
}  // namespace wabah::platform
