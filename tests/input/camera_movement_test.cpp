/*
 * Calls the camera's button handlers directly and compares the position they leave behind, without
 * running a frame. The first test covers single steps near the edges of the allowed area; the
 * second covers how the zoom size decides whether steps work at all.
 */
#include "input/camera_movement.h"

#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/camera.h"

namespace wabah::input {
namespace {

using platform::Vector3;

class CameraMovementTest : public ::testing::Test {
 protected:
  CameraMovementTest() {
    platform::SceneObject& object = app.GetScene().CreateObject("Main Camera");
    camera = &object.AddComponent<platform::Camera>();
    camera->SetPosition({0, 0, -10});
    // Below 20, the size from which steps are refused.
    camera->SetOrthographicSize(10);
    buttons = &object.AddComponent<CameraMovement>();
  }

  platform::App app{1};
  platform::Camera* camera;
  CameraMovement* buttons;
};

TEST_F(CameraMovementTest, StepsAreRefusedOnlyWhenAlreadyPastTheirBoundInThatDirection) {
  enum class Axis { Vertical, Horizontal };
  struct Case {
    Axis axis;
    float step;
    Vector3 from;
    Vector3 to;
  };
  // Steps up stop from y 14 and steps down from y -10; sideways the bounds are 26 and -26. Being
  // on a bound already refuses the step outward, while a step back inward is taken. A step of 0
  // moves nothing and leaves even z at -4.
  const Case cases[] = {
      {Axis::Vertical, 1, {2, 13.5f, -10}, {2, 14.5f, -10}},  // tested before the step: may end past 14
      {Axis::Vertical, 1, {2, 14, -10}, {2, 14, -10}},
      {Axis::Vertical, -1, {2, 14, -10}, {2, 13, -10}},
      {Axis::Vertical, -1, {2, -9.5f, -4}, {2, -10.5f, -10}},  // a step puts the camera back at z -10
      {Axis::Vertical, -1, {2, -10, -10}, {2, -10, -10}},
      {Axis::Vertical, 0, {2, 3, -4}, {2, 3, -4}},
      {Axis::Horizontal, 2, {25.5f, 1, -10}, {27.5f, 1, -10}},
      {Axis::Horizontal, 2, {26, 1, -10}, {26, 1, -10}},
      {Axis::Horizontal, -2, {26, 1, -10}, {24, 1, -10}},
      {Axis::Horizontal, -2, {-26, 1, -10}, {-26, 1, -10}},
      {Axis::Horizontal, 2, {-26, 1, -4}, {-24, 1, -10}},
  };
  for (const Case& c : cases) {
    camera->SetPosition(c.from);
    if (c.axis == Axis::Vertical) {
      buttons->_OnCameraMoveVertical(c.step);
    } else {
      buttons->_OnCameraMoveHorizontal(c.step);
    }
    Vector3 p = camera->Position();
    // Exact comparison works because whole and half values have exact float forms.
    EXPECT_EQ(p, c.to) << (c.axis == Axis::Vertical ? "vertical " : "horizontal ") << c.step << " from "
                       << c.from.x << ", " << c.from.y;
  }
}

TEST_F(CameraMovementTest, ZoomingOutTo20RecentresAndStopsTheStepsUntilZoomedInAgain) {
  camera->SetPosition({5, 3, -10});
  buttons->_OnZoom(20);
  EXPECT_FLOAT_EQ(camera->OrthographicSize(), 20);
  EXPECT_EQ(camera->Position(), (Vector3{0, 0, -10}));

  buttons->_OnCameraMoveVertical(2);
  buttons->_OnCameraMoveHorizontal(-2);
  EXPECT_EQ(camera->Position(), (Vector3{0, 0, -10}));

  // Zooming in to 19 does not move the camera, but it makes steps count again, so the next two
  // give (-2, 2).
  buttons->_OnZoom(19);
  EXPECT_EQ(camera->Position(), (Vector3{0, 0, -10}));
  buttons->_OnCameraMoveVertical(2);
  buttons->_OnCameraMoveHorizontal(-2);
  EXPECT_EQ(camera->Position(), (Vector3{-2, 2, -10}));

  // Starts off centre, at (-2, 2), so the recentring shows.
  buttons->_OnZoom(25);
  EXPECT_EQ(camera->Position(), (Vector3{0, 0, -10})) << "any size from 20 on recentres";
}

}  // namespace
}  // namespace wabah::input
