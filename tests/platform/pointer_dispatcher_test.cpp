/*
 * Runs pointer input through whole App frames and checks which scene objects receive press, tap
 * and hover events. Each test places events in Input at screen points computed by the camera;
 * app.Frame then hit-tests the tap shapes and calls the components on the object hit, whose probes
 * write to one shared journal. Other tests call HitTest directly to check how overlaps, hidden
 * objects and rectangle bounds are resolved.
 */
#include "platform/pointer_dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/tap_shape.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

// Overrides the protected pointer hooks and records each as "<name>.<event>". The journal is held
// by reference, so the probes on different objects write into one sequence and their relative
// order can be compared.
class PointerProbe : public Component {
 public:
  PointerProbe(std::vector<std::string>& journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}

 protected:
  void OnPress() override { journal_.push_back(name_ + ".OnPress"); }
  void OnTap() override { journal_.push_back(name_ + ".OnTap"); }
  void OnHover() override { journal_.push_back(name_ + ".OnHover"); }
  void OnHoverExit() override { journal_.push_back(name_ + ".OnHoverExit"); }

 private:
  std::vector<std::string>& journal_;
  std::string name_;
};

class PointerEvents : public ::testing::Test {
 protected:
  PointerEvents() {
    SceneObject& cameraObject = app.GetScene().CreateObject("camera");
    camera = &cameraObject.AddComponent<Camera>();
    camera->SetPosition({0, 0, -10});
    jakarta = &City("Jakarta", {-2, 0, 0});
    bandung = &City("Bandung", {2, 0, 0});
  }

  // Builds a tappable circle with a probe labelled after the object, so a journal entry tells
  // which object was hit.
  SceneObject& City(const char* name, Vector3 position, float radius = 1) {
    SceneObject& city = app.GetScene().CreateObject(name);
    city.SetPosition(position);
    city.AddComponent<TapShape>(radius);
    city.AddComponent<PointerProbe>(journal, name);
    return city;
  }

  Vector2 On(const SceneObject& object) { return camera->WorldToScreen(object.Position()); }
  // The point (0, 4) lies outside both unit circles, which are centred at x = -2 and x = 2 on y =
  // 0.
  Vector2 Nowhere() { return camera->WorldToScreen({0, 4, 0}); }
  // Empties the journal while returning it, so the next check sees only what happened since.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
  // Keeps just the taps, but still clears the whole journal, presses and hovers included.
  std::vector<std::string> Taps() {
    std::vector<std::string> taps;
    for (auto& entry : Take()) {
      if (entry.ends_with(".OnTap")) taps.push_back(entry);
    }
    return taps;
  }

  App app{1};
  Camera* camera;
  SceneObject* jakarta;
  SceneObject* bandung;
  std::vector<std::string> journal;
};

TEST_F(PointerEvents, TapCountsOnlyWhenPressedAndReleasedOnTheSameObject) {
  struct Case {
    const char* label;
    std::optional<const char*> press;  // a city name, or nothing for empty board
    std::optional<const char*> release;
    std::vector<std::string> taps;
  };
  const Case cases[] = {
      {"same city", "Jakarta", "Jakarta", {"Jakarta.OnTap"}},
      {"slid to another city", "Jakarta", "Bandung", {}},
      {"pressed on the board", std::nullopt, "Jakarta", {}},
      {"slid off the city", "Jakarta", std::nullopt, {}},
  };
  auto point = [this](std::optional<const char*> city) {
    return city ? On(*app.GetScene().Find(*city)) : Nowhere();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    app.GetInput().PointerDown(point(c.press));
    // A frame after each step makes press, slide and release arrive in separate frames, unlike the
    // quick tap tested below.
    app.Frame(0.1f);
    app.GetInput().PointerMove(point(c.release));
    app.Frame(0.1f);
    app.GetInput().PointerUp(point(c.release));
    app.Frame(0.1f);
    EXPECT_EQ(Taps(), c.taps);
  }
}

TEST_F(PointerEvents, QuickTapWithinOneFramePressesThenTaps) {
  app.GetInput().PointerDown(On(*bandung));
  app.GetInput().PointerUp(On(*bandung));
  app.Frame(0.1f);
  // Press and release both fell before this frame, yet neither is lost: the single frame reports
  // press, then hover, then tap.
  EXPECT_THAT(Take(), ElementsAre("Bandung.OnPress", "Bandung.OnHover", "Bandung.OnTap"));
}

TEST_F(PointerEvents, HoverRepeatsEveryFrameAndEndsWhenThePointerLeaves) {
  Input& input = app.GetInput();
  input.PointerMove(On(*jakarta));
  app.Frame(0.1f);
  app.Frame(0.1f);
  input.PointerMove(On(*bandung));
  app.Frame(0.1f);
  input.PointerMove(Nowhere());
  app.Frame(0.1f);
  input.PointerMove(On(*jakarta));
  app.Frame(0.1f);
  // Leaving the window's surface ends the hover just as moving to an empty point does.
  input.PointerLeave();
  app.Frame(0.1f);
  // Two frames over Jakarta give two hovers. When the pointer jumps to Bandung, the exit from
  // Jakarta comes before the first hover of Bandung, within the same frame.
  EXPECT_THAT(Take(),
              ElementsAre("Jakarta.OnHover", "Jakarta.OnHover", "Jakarta.OnHoverExit", "Bandung.OnHover",
                          "Bandung.OnHoverExit", "Jakarta.OnHover", "Jakarta.OnHoverExit"));
}

TEST_F(PointerEvents, OverlappingShapesGoToTheHighestOrderThenTheNearest) {
  SceneObject& region = City("Region", {-2, 0, 0}, 3);
  SceneObject& pawn = City("Pawn", {-2, 0, -1}, 0.5f);
  // All three shapes cover this point with equal order. The camera is at z = -10, so the pawn at z
  // = -1 is 9 away and the others 10.
  EXPECT_EQ(app.GetPointer().HitTest(On(*jakarta)), &pawn) << "same order: nearest the camera";

  region.GetComponent<TapShape>()->SetOrder(5);
  // A higher order wins over distance, although the pawn is still nearer.
  EXPECT_EQ(app.GetPointer().HitTest(On(*jakarta)), &region);
}

TEST_F(PointerEvents, HiddenObjectsAndDisabledShapesAreNotHit) {
  jakarta->SetActive(false);
  EXPECT_EQ(app.GetPointer().HitTest(On(*jakarta)), nullptr);
  jakarta->SetActive(true);
  // Disabling the shape alone is enough to make the object untouchable, even though the object
  // itself is active again.
  jakarta->GetComponent<TapShape>()->SetEnabled(false);
  EXPECT_EQ(app.GetPointer().HitTest(On(*jakarta)), nullptr);
}

TEST_F(PointerEvents, RectangleShapeHitsInsideItsBounds) {
  SceneObject& lane = app.GetScene().CreateObject("lane");
  lane.SetPosition({0, -3, 0});
  lane.AddComponent<TapShape>(Vector2{4, 1});
  // A 4 by 1 rectangle centred at (0, -3) spans x from -2 to 2 and y from -3.5 to -2.5, so this
  // point is just inside and the next two just outside.
  EXPECT_EQ(app.GetPointer().HitTest(camera->WorldToScreen({1.9f, -2.6f, 0})), &lane);
  EXPECT_EQ(app.GetPointer().HitTest(camera->WorldToScreen({2.1f, -3, 0})), nullptr);
  EXPECT_EQ(app.GetPointer().HitTest(camera->WorldToScreen({0, -3.6f, 0})), nullptr);
}

TEST_F(PointerEvents, PointerOverTheInterfaceDoesNotGateBoardEvents) {
  // The flag is only information for game code; the dispatcher still delivers the tap.
  app.GetInput().SetPointerOverUi(true);
  app.GetInput().PointerDown(On(*jakarta));
  app.GetInput().PointerUp(On(*jakarta));
  app.Frame(0.1f);
  EXPECT_THAT(Taps(), ElementsAre("Jakarta.OnTap"));
}

TEST_F(PointerEvents, NoCameraMeansNoBoardEvents) {
  camera->Object().Destroy();
  // Destruction is deferred, so a frame has to pass before the camera is really gone.
  app.Frame(0.1f);
  app.GetInput().PointerDown({640, 360});
  app.GetInput().PointerUp({640, 360});
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre());
}

}  // namespace
}  // namespace wabah::platform
