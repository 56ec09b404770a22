#include "web/touch_test_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/sprite.h"
#include "platform/tap_shape.h"
#include "platform/text.h"

namespace wabah::web {

namespace {

// Counts the taps the core delivers to its object.
class TouchTestTarget : public platform::Component {
 public:
  explicit TouchTestTarget(platform::Text& count) : count_(count) {}

 protected:
  void OnTap() override { count_.SetText("Taps: " + std::to_string(++taps_)); }

 private:
  platform::Text& count_;
  int taps_ = 0;
};

// Zooms the camera of its object: a two-finger pinch scales its size by the inverse change of the
// fingers' distance, each wheel notch away from the user by 0.9. The game's own gestures are its
// gesture detector's; this one serves the test page only.
class TestPinchZoom : public platform::Component {
 public:
  explicit TestPinchZoom(platform::Text& size) : size_(size) {}

 protected:
  void Start() override {
    camera_ = GetComponent<platform::Camera>();
    ShowSize();
  }

  void Update(float) override {
    const platform::Input& input = GetApp().GetInput();
    if (!camera_) return;
    if (input.WheelDelta() != 0) {
      Zoom(std::pow(0.9f, input.WheelDelta()));
    }
    if (input.TouchCount() != 2) {
      previousDistance_ = 0;
      return;
    }
    platform::Vector2 between = input.Touches()[0].position - input.Touches()[1].position;
    float distance = std::sqrt(between.x * between.x + between.y * between.y);
    if (previousDistance_ > 0 && distance > 0) Zoom(previousDistance_ / distance);
    previousDistance_ = distance;
  }

 private:
  void Zoom(float factor) {
    camera_->SetOrthographicSize(std::clamp(camera_->OrthographicSize() * factor, 0.5f, 50.0f));
    ShowSize();
  }

  void ShowSize() {
    char text[48];
    std::snprintf(text, sizeof text, "Camera size: %.2f", camera_ ? camera_->OrthographicSize() : 0.0f);
    size_.SetText(text);
  }

  platform::Text& size_;
  platform::Camera* camera_ = nullptr;
  float previousDistance_ = 0;
};

// Shows the key axes and whether the pointer is over an interface element, as the game reads them.
class TestInputEcho : public platform::Component {
 public:
  TestInputEcho(platform::Text& axes, platform::Text& overUi) : axes_(axes), overUi_(overUi) {}

 protected:
  void Update(float) override {
    const platform::Input& input = GetApp().GetInput();
    char text[32];
    std::snprintf(text, sizeof text, "Axes: %g %g", input.GetAxis("Horizontal"), input.GetAxis("Vertical"));
    axes_.SetText(text);
    overUi_.SetText(input.IsPointerOverUi() ? "Over UI: yes" : "Over UI: no");
  }

 private:
  platform::Text& axes_;
  platform::Text& overUi_;
};

}  // namespace

void BuildTouchTestScene(platform::App& app) {
  platform::Scene& scene = app.GetScene();

  platform::SceneObject& status = scene.CreateObject("TouchTestStatus");
  auto& count = scene.CreateObject("TapCount", &status).AddComponent<platform::Text>("Taps: 0");
  auto& size = scene.CreateObject("CameraSize", &status).AddComponent<platform::Text>();
  auto& axes = scene.CreateObject("Axes", &status).AddComponent<platform::Text>();
  auto& overUi = scene.CreateObject("OverUi", &status).AddComponent<platform::Text>();

  platform::SceneObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetPosition({0, 0, -10});
  cameraObject.AddComponent<platform::Camera>().SetOrthographicSize(5);
  cameraObject.AddComponent<TestPinchZoom>(size);
  cameraObject.AddComponent<TestInputEcho>(axes, overUi);

  platform::SceneObject& target = scene.CreateObject("Target");
  auto& sprite = target.AddComponent<platform::Sprite>();
  sprite.SetColor({0.95f, 0.55f, 0.15f, 1});
  sprite.SetSize({3, 3});
  target.AddComponent<platform::TapShape>(1.5f);
  target.AddComponent<TouchTestTarget>(count);
}

}  // namespace wabah::web
