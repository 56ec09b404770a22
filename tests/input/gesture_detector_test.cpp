/*
 * Drives an App frame by frame with made-up pointer, touch and wheel input and checks what the
 * gesture detector does to the camera, its press timer and its flags. The fixture builds one scene
 * with the camera, the detector, a hidden object and a tappable city. Tests feed input, run a
 * frame and only then read the result. Taps are seen indirectly: the city counts just those that
 * BoardTapGate lets through after being given the detector.
 */
#include "input/gesture_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/board_tap_gate.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/tap_shape.h"

namespace wabah::input {
namespace {

using platform::Vector2;
using platform::Vector3;

// A board object that counts the taps the gate lets through, as cities and piles do.
class TapCounter : public platform::Component {
 public:
  explicit TapCounter(const GestureDetector* gd) : gd_(gd) {}
  int taps = 0;

 protected:
  void OnTap() override {
    if (BoardTapGate(gd_)) ++taps;
  }

 private:
  const GestureDetector* gd_;
};

class GestureDetectorTest : public ::testing::Test {
 protected:
  // Exact in binary, so the press timer reaches timeToDrag after exactly four frames.
  static constexpr float kFrame = 0.125f;

  GestureDetectorTest() {
    app.GetWindow().SetActualSize(800, 600);
    platform::Scene& scene = app.GetScene();
    camera = &scene.CreateObject("Main Camera").AddComponent<platform::Camera>();
    camera->SetPosition({0, 0, -10});
    // At this size the bound factor is 20 - 10 = 10, so with the multipliers below the camera may
    // range over x -20 to 10 and y -5 to 15.
    camera->SetOrthographicSize(10);
    disabler = &scene.CreateObject("disabler");
    disabler->SetActive(false);

    gd = &scene.CreateObject("GestureDetector").AddComponent<GestureDetector>();
    gd->myCamera = camera;
    gd->minZoom = 4;
    gd->maxZoom = 20;
    gd->timeToDrag = 0.5f;
    gd->disabler = disabler;
    // Lopsided on purpose, so a bound taken from the wrong side or axis shows.
    gd->multMinX = -2;
    gd->multMaxX = 1;
    gd->multMinY = -0.5f;
    gd->multMaxY = 1.5f;

    platform::SceneObject& city = scene.CreateObject("Jakarta");
    city.SetPosition({0, 0, 0});
    city.AddComponent<platform::TapShape>(1.0f);
    jakarta = &city.AddComponent<TapCounter>(gd);
  }

  platform::Input& In() { return app.GetInput(); }
  void Frame() { app.Frame(kFrame); }
  Vector2 Centre() const { return {400, 300}; }

  // Two fingers down; the first is also the primary pointer, as a touch screen feeds it.
  void TwoFingers(Vector2 a, Vector2 b) {
    In().TouchBegin(0, a);
    In().PointerDown(a);
    In().TouchBegin(1, b);
  }
  void LiftEverything() {
    // Walks a copy because TouchEnd may change the list that Touches() returns. The closing frame
    // gives the detector a moment with nothing pressed.
    for (const platform::Touch& touch : std::vector<platform::Touch>(In().Touches())) In().TouchEnd(touch.id, touch.position);
    In().PointerUp(In().PointerPosition());
    Frame();
  }
  void MoveFingers(Vector2 a, Vector2 b) {
    // Finger 0 and the primary pointer stand for the same finger, so they must move together.
    // TwoFingers has to come first, so that ids 0 and 1 are down.
    In().TouchMove(0, a);
    In().PointerMove(a);
    In().TouchMove(1, b);
  }

  platform::App app{1};
  platform::Camera* camera;
  platform::SceneObject* disabler;
  GestureDetector* gd;
  TapCounter* jakarta;
};

void ExpectAt(const platform::Camera& camera, Vector3 expected, const std::string& label) {
  Vector3 p = camera.Position();
  EXPECT_NEAR(p.x, expected.x, 1e-4) << label;
  EXPECT_NEAR(p.y, expected.y, 1e-4) << label;
  EXPECT_NEAR(p.z, expected.z, 1e-4) << label;
}

TEST_F(GestureDetectorTest, ATapCountsOnlyWhenQuickWithNoPanelAndNotOverTheInterface) {
  struct Case {
    const char* label;
    // Frames run between press and release: 3 give 0.375 s, under the 0.5 s limit, while 4 give
    // exactly 0.5 s, which already counts as a drag.
    int heldFrames;
    bool panelOpen;
    bool overUi;
    int taps;
  };
  const Case cases[] = {
      {"quick tap", 3, false, false, 1},
      {"held exactly timeToDrag", 4, false, false, 0},
      {"long still press", 12, false, false, 0},
      {"quick tap with a panel open", 1, true, false, 0},
      {"quick tap over an interface element", 1, false, true, 0},
  };
  for (const Case& c : cases) {
    jakarta->taps = 0;
    gd->isPanelOpen = c.panelOpen;
    In().SetPointerOverUi(c.overUi);
    In().PointerDown(Centre());
    for (int i = 0; i < c.heldFrames; ++i) Frame();
    In().PointerUp(Centre());
    // The release needs a frame of its own before the taps and canClick can be read.
    Frame();
    EXPECT_EQ(jakarta->taps, c.taps) << c.label;
    EXPECT_TRUE(gd->canClick) << c.label << ": the first frame without a press ends the drag";
  }
}

TEST(BoardTapGateTest, ABoardWithoutAGestureDetectorTakesNoTaps) { EXPECT_FALSE(BoardTapGate(nullptr)); }

TEST_F(GestureDetectorTest, APressBecomesADragAtTimeToDragAndShowsTheDisablerUntilRelease) {
  In().PointerDown(Centre());
  for (int frame = 1; frame <= 5; ++frame) {
    Frame();
    // The timer reads 4 x 0.125 = 0.5 at frame 4; reaching the limit is enough, it need not be
    // passed.
    bool dragging = frame >= 4;
    EXPECT_EQ(disabler->IsActive(), dragging) << "frame " << frame;
    EXPECT_EQ(gd->canClick, !dragging) << "frame " << frame;
  }
  EXPECT_FLOAT_EQ(gd->timerDrag, 5 * kFrame);

  In().PointerUp(Centre());
  Frame();
  EXPECT_FALSE(disabler->IsActive());
  EXPECT_TRUE(gd->canClick);
  EXPECT_EQ(gd->timerDrag, 0);
}

TEST_F(GestureDetectorTest, TwoFingersWithoutThePrimaryPointerAlsoRunThePressTimer) {
  In().TouchBegin(0, {300, 300});
  In().TouchBegin(1, {500, 300});
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_FALSE(gd->canClick);
  EXPECT_TRUE(disabler->IsActive());
}

TEST_F(GestureDetectorTest, TheCameraIsHeldInsideBoundsThatShrinkToTheCentreAtSize20) {
  // x in [-2, 1] x (20 - s), y in [-0.5, 1.5] x (20 - s).
  struct Case {
    float size;
    Vector3 from;
    Vector3 to;
  };
  const Case cases[] = {
      {10, {3, 4, -10}, {3, 4, -10}},          // inside: untouched
      {10, {30, -30, -10}, {10, -5, -10}},     // past x max and y min
      {10, {30, 4, -7}, {10, 4, -10}},         // a correction puts the camera back at z -10
      {10, {-25, 20, -10}, {-20, 15, -10}},    // past x min and y max
      {15, {-100, 100, -10}, {-10, 7.5f, -10}},
      {4, {20, -9, -10}, {16, -8, -10}},
      {20, {5, -3, -10}, {0, 0, -10}},
  };
  // The factor 20 - s scales all four bounds. Size 15 leaves 5, so x runs from -10 to 5 and y from
  // -2.5 to 7.5, and (-100, 100) lands on (-10, 7.5). Size 4 leaves 16, hence the x maximum of 16
  // and the y minimum of -8.
  for (const Case& c : cases) {
    camera->SetOrthographicSize(c.size);
    camera->SetPosition(c.from);
    Frame();
    ExpectAt(*camera, c.to, "size " + std::to_string(c.size));
  }
}

TEST_F(GestureDetectorTest, DraggingKeepsTheGrabbedPointUnderThePointer) {
  In().PointerDown({500, 200});
  Frame();
  // Taken after the press frame and before any move. Each later position is compared with this one
  // point, so small errors that add up from move to move would show too.
  Vector3 grabbed = camera->ScreenToWorld({500, 200});
  for (Vector2 to : {Vector2{460, 230}, Vector2{380, 330}, Vector2{420, 250}}) {
    In().PointerMove(to);
    Frame();
    Vector3 under = camera->ScreenToWorld(to);
    EXPECT_NEAR(under.x, grabbed.x, 1e-4);
    EXPECT_NEAR(under.y, grabbed.y, 1e-4);
    EXPECT_FLOAT_EQ(camera->Position().z, -10);
  }
}

TEST_F(GestureDetectorTest, ADragPastTheBoundsStopsAtThemInTheSameFrame) {
  In().PointerDown(Centre());
  Frame();
  // Pulling the board far down and left moves the camera up and right.
  In().PointerMove({-5000, 5000});
  Frame();
  ExpectAt(*camera, {10, 15, -10}, "size 10");

  camera->SetOrthographicSize(20);
  In().PointerMove({5000, -5000});
  Frame();
  ExpectAt(*camera, {0, 0, -10}, "size 20 pins the view to the centre");
}

TEST_F(GestureDetectorTest, PinchAndWheelZoomWithinMinAndMax) {
  enum class Gesture { Spread, Wheel, Nothing };
  struct Case {
    const char* label;
    float size;
    Gesture gesture;
    float amount;  // pixels added to the fingers' distance of 200 px, or wheel movement
    float expected;
  };
  // A pinch multiplies the size by old distance over new: 15 x 200 / 300 = 10 and 10 x 200 / 160 =
  // 12.5. Spreading to 400 px would give 6 x 200 / 400 = 3, held at 4; closing to 100 px would
  // give 30, held at 20.
  const Case cases[] = {
      {"spreading from 200 px to 300 px shrinks the size by a third", 15, Gesture::Spread, 100, 10},
      {"closing from 200 px to 160 px grows the size by a quarter", 10, Gesture::Spread, -40, 12.5f},
      {"spreading stops at minZoom", 6, Gesture::Spread, 200, 4},
      {"closing stops at maxZoom", 15, Gesture::Spread, -100, 20},
      {"wheel away zooms in", 10, Gesture::Wheel, 0.5f, 5},
      {"wheel towards zooms out to maxZoom", 10, Gesture::Wheel, -1.5f, 20},
      {"wheel stops at minZoom", 10, Gesture::Wheel, 3, 4},
      {"no gesture brings a large size to maxZoom", 30, Gesture::Nothing, 0, 20},
      {"no gesture brings a small size to minZoom", 1, Gesture::Nothing, 0, 4},
  };
  for (const Case& c : cases) {
    camera->SetOrthographicSize(c.size);
    camera->SetPosition({0, 0, -10});
    if (c.gesture == Gesture::Spread) {
      TwoFingers({300, 300}, {500, 300});
      // This frame shows the detector the starting distance of 200 px, against which the move is
      // measured.
      Frame();
      EXPECT_FLOAT_EQ(camera->OrthographicSize(), c.size) << c.label << ": fingers that stay put do not zoom";
      // Each finger takes half the change, so the distance changes by the whole amount while the
      // midpoint stays at x 400. That is why no pan is expected.
      MoveFingers({300 - c.amount / 2, 300}, {500 + c.amount / 2, 300});
    } else if (c.gesture == Gesture::Wheel) {
      In().Wheel(c.amount);
    }
    Frame();
    EXPECT_FLOAT_EQ(camera->OrthographicSize(), c.expected) << c.label;
    if (c.gesture == Gesture::Spread) ExpectAt(*camera, {0, 0, -10}, std::string(c.label) + ": a pinch does not pan");
    LiftEverything();
  }
}

TEST_F(GestureDetectorTest, WithAPanelOpenNothingMovesTheCameraButTheTimerStillRuns) {
  gd->isPanelOpen = true;
  // Position and size both start outside the limits, so a clamp that ran in spite of the panel
  // would show.
  camera->SetPosition({50, -50, -10});
  camera->SetOrthographicSize(30);

  In().PointerDown(Centre());
  Frame();
  In().PointerMove({100, 100});
  In().Wheel(1);
  Frame();
  In().PointerUp({100, 100});
  TwoFingers({300, 300}, {500, 300});
  Frame();
  MoveFingers({200, 300}, {600, 300});
  Frame();
  // Five frames have now run, two with the pointer and three with the fingers. Only their sum
  // passes timeToDrag: 0.625 s, against 0.375 s for the fingers alone. No frame falls between the
  // pointer's release and the fingers' landing, so the timer is not reset there.
  Frame();

  ExpectAt(*camera, {50, -50, -10}, "no pan and no clamp");
  EXPECT_FLOAT_EQ(camera->OrthographicSize(), 30) << "no zoom and no size clamp";
  EXPECT_FALSE(gd->canClick) << "a long press is still a drag";
  EXPECT_TRUE(disabler->IsActive());
}

}  // namespace
}  // namespace wabah::input
