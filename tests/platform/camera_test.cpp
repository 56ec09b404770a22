/*
 * Checks how an orthographic camera converts between screen pixels and world points. The fixture
 * has an 800 x 400 window and a camera at (3, -2) with size 10, which is half the visible height,
 * so the view is 40 wide and 20 high and 20 pixels make one world unit.
 */
#include "platform/camera.h"

#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() {
    app.GetWindow().SetActualSize(800, 400);
    camera = &app.GetScene().CreateObject("camera").AddComponent<Camera>();
    camera->SetPosition({3, -2, -10});
    camera->SetOrthographicSize(10);
  }

  App app{1};
  Camera* camera;
};

TEST_F(CameraTest, ScreenCentreIsTheCameraPositionAndEdgesSpanTheSize) {
  Vector3 centre = camera->ScreenToWorld({400, 200});
  EXPECT_FLOAT_EQ(centre.x, 3);
  EXPECT_FLOAT_EQ(centre.y, -2);
  // The result lies on the plane z = 0, not at the camera's own depth of -10.
  EXPECT_FLOAT_EQ(centre.z, 0);
  Vector3 topLeft = camera->ScreenToWorld({0, 0});
  // Screen y grows downwards and world y upwards, so pixel row 0 maps to 8. Half the width is 10 *
  // 800 / 400 = 20.
  EXPECT_FLOAT_EQ(topLeft.y, -2 + 10) << "the top edge is one size above the centre";
  EXPECT_FLOAT_EQ(topLeft.x, 3 - 20) << "width follows the window's aspect";
}

TEST_F(CameraTest, ScreenAndWorldConvertBackAndForth) {
  // The last point lies outside the window, so the conversion must not clamp.
  const Vector2 points[] = {{0, 0}, {800, 400}, {123.5f, 321.25f}, {-50, 900}};
  for (int size : {1, 10, 20}) {
    camera->SetOrthographicSize(static_cast<float>(size));
    for (Vector2 p : points) {
      Vector2 back = camera->WorldToScreen(camera->ScreenToWorld(p));
      EXPECT_NEAR(back.x, p.x, 1e-3) << "size " << size;
      EXPECT_NEAR(back.y, p.y, 1e-3) << "size " << size;
    }
  }
}

TEST_F(CameraTest, HalvingTheSizeDoublesTheDistanceOnScreen) {
  // The point is one unit right of the camera: x is 420 at size 10 and 440 at size 5.
  Vector2 a = camera->WorldToScreen({4, -2, 0});
  camera->SetOrthographicSize(5);
  Vector2 b = camera->WorldToScreen({4, -2, 0});
  EXPECT_FLOAT_EQ(b.x - 400, 2 * (a.x - 400));
}

// The window is 800 x 400 (aspect 2): a minimum aspect above it keeps the width, one below it
// changes nothing.
TEST_F(CameraTest, AWindowNarrowerThanTheMinimumAspectKeepsTheWidthAndShowsMoreHeight) {
  struct Case {
    float minimumAspect;
    float halfWidth;
    float halfHeight;
  };
  // At a minimum of 4 the half width is 10 * 4 = 40, and the window's aspect of 2 then gives a
  // half height of 40 / 2 = 20. A minimum equal to the window's aspect changes nothing.
  for (const Case& c : {Case{0, 20, 10}, Case{1.5f, 20, 10}, Case{2, 20, 10}, Case{4, 40, 20}}) {
    camera->SetMinimumAspect(c.minimumAspect);
    Vector3 topLeft = camera->ScreenToWorld({0, 0});
    EXPECT_FLOAT_EQ(3 - topLeft.x, c.halfWidth) << "minimum aspect " << c.minimumAspect;
    EXPECT_FLOAT_EQ(topLeft.y + 2, c.halfHeight) << "minimum aspect " << c.minimumAspect;
    Vector2 back = camera->WorldToScreen(camera->ScreenToWorld({123, 321}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 321, 1e-3);
  }
}

}  // namespace
}  // namespace wabah::platform
