/*
 * Checks that a click runs the button's listeners in order, is refused while the button is
 * blocked, and copes with listeners that change the list during the click. The fixture's two
 * listeners append letters to one string, which shows both who ran and in what order.
 */
#include "platform/button.h"

#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

class ButtonTest : public ::testing::Test {
 protected:
  ButtonTest() {
    panel = &app.GetScene().CreateObject("panel");
    // The button is a child of the panel, so hiding the panel is enough to block it.
    button = &app.GetScene().CreateObject("startButton", panel).AddComponent<Button>();
    button->OnClick().AddListener([this] { order += "a"; });
    button->OnClick().AddListener([this] { order += "b"; });
  }

  App app{1};
  SceneObject* panel;
  Button* button;
  std::string order;
};

TEST_F(ButtonTest, ClickRunsListenersInTheOrderTheyWereAdded) {
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(order, "ab");
}

TEST_F(ButtonTest, ClickIsIgnoredUnlessInteractableActiveAndEnabled) {
  struct Case {
    const char* label;
    std::function<void()> block;
    std::function<void()> unblock;
  };
  // Each unblock must fully restore the button, since the next case starts from a working one.
  const Case cases[] = {
      {"not interactable", [&] { button->SetInteractable(false); }, [&] { button->SetInteractable(true); }},
      {"parent hidden", [&] { panel->SetActive(false); }, [&] { panel->SetActive(true); }},
      {"button disabled", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    order.clear();
    c.block();
    EXPECT_FALSE(button->Click());
    EXPECT_EQ(order, "");
    c.unblock();
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(order, "ab");
  }
}

TEST_F(ButtonTest, ListenerRemovedDuringAClickIsNotCalledAnyMore) {
  auto& signal = button->OnClick();
  signal.RemoveAllListeners();
  std::string calls;
  // Captured by reference and filled in after the first listener is added, so the listener reads
  // the real id when the click runs.
  Signal<>::ListenerId second = 0;
  signal.AddListener([&] {
    calls += "1";
    signal.RemoveListener(second);
    signal.AddListener([&] { calls += "3"; });
  });
  second = signal.AddListener([&] { calls += "2"; });
  button->Click();
  EXPECT_EQ(calls, "1") << "the removed one is skipped, the added one waits";
  calls.clear();
  button->Click();
  // The second click adds yet another "3" listener, which waits again, and removing the id that is
  // already gone does no harm.
  EXPECT_EQ(calls, "13");
}

}  // namespace
}  // namespace wabah::platform
