/*
 * Feeds raw key, touch and pointer events into Input and checks the state it derives from them.
 * Input gathers events until EndFrame, which closes the frame: touch deltas start again from zero
 * and ended touches leave the list. The test has to call EndFrame itself, since no App is running
 * here.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

namespace wabah::platform {
namespace {

TEST(InputTest, AxesFollowTheArrowAndLetterKeys) {
  Input input;
  struct Case {
    std::vector<Key> held;
    float horizontal;
    float vertical;
  };
  // Arrows and letters feed the same axes and may be mixed; opposite keys held together cancel to
  // 0.
  const Case cases[] = {
      {{}, 0, 0},
      {{Key::RightArrow}, 1, 0},
      {{Key::LeftArrow}, -1, 0},
      {{Key::LeftArrow, Key::RightArrow}, 0, 0},
      {{Key::UpArrow, Key::A}, -1, 1},
      {{Key::DownArrow, Key::D}, 1, -1},
  };
  for (const Case& c : cases) {
    for (Key key : c.held) input.KeyDown(key);
    EXPECT_EQ(input.GetAxis("Horizontal"), c.horizontal);
    EXPECT_EQ(input.GetAxis("Vertical"), c.vertical);
    // Releasing the keys and closing the frame lets the next case start with nothing held.
    for (Key key : c.held) input.KeyUp(key);
    input.EndFrame();
  }
  EXPECT_EQ(input.GetAxis("Mouse X"), 0);
}

TEST(InputTest, TouchesReportMovementPerFrameAndLeaveAfterEnding) {
  Input input;
  input.TouchBegin(1, {100, 100});
  input.TouchBegin(2, {200, 100});
  input.TouchMove(2, {210, 100});
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Began);
  // A touch that moves in its first frame still reports Began, but its delta already counts the
  // movement.
  EXPECT_EQ(input.Touches()[1].delta, (Vector2{10, 0}));
  input.EndFrame();

  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Stationary);
  EXPECT_EQ(input.Touches()[1].delta, (Vector2{}));
  input.TouchMove(2, {230, 90});
  input.TouchMove(2, {250, 80});
  input.TouchEnd(1, {100, 100});
  EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Moved);
  // Both moves add up against the frame's starting point: 210 to 250 and 100 to 80.
  EXPECT_EQ(input.Touches()[1].delta, (Vector2{40, -20}));
  EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
  input.EndFrame();

  ASSERT_EQ(input.TouchCount(), 1);
  // Touch 1 ended in the previous frame and was removed, so touch 2 slides down to index 0.
  EXPECT_EQ(input.Touches()[0].id, 2);
}

TEST(InputTest, SecondaryButtonHasItsOwnEdges) {
  Input input;
  input.PointerDown({5, 5}, PointerButton::Secondary);
  EXPECT_TRUE(input.GetPointerDown(PointerButton::Secondary));
  EXPECT_FALSE(input.GetPointerDown());
  EXPECT_EQ(input.PressPosition(), (Vector2{})) << "the press position belongs to the primary pointer";
  input.PointerUp({5, 5}, PointerButton::Secondary);
  EXPECT_TRUE(input.GetPointerUp(PointerButton::Secondary));
  EXPECT_FALSE(input.GetPointer(PointerButton::Secondary));
}

}  // namespace
}  // namespace wabah::platform
