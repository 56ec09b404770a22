#include "input/gesture_detector.h"

#include <algorithm>
#include <cmath>

#include "platform/app.h"
#include "platform/camera.h"
#include "platform/scene_object.h"

namespace wabah::input {

namespace {

float Distance(platform::Vector2 a, platform::Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void GestureDetector::Update(float dt) {
  const platform::Input& input = GetApp().GetInput();
  const bool pinching = input.TouchCount() == 2;

  // Press timer: a press held long enough becomes a drag, and no tap counts until release.
  if (input.GetPointer() || pinching) {
    timerDrag += dt;
  } else {
    timerDrag = 0;
    SetDisablerShown(false);
    canClick = true;
  }
  if (timerDrag >= timeToDrag) {
    SetDisablerShown(true);
    canClick = false;
  }

  if (isPanelOpen || !myCamera) return;

  ClampToPanBounds();

  if (input.GetPointerDown()) InitialTouch = myCamera->ScreenToWorld(input.PointerPosition());

  if (pinching) {
    const platform::Touch& first = input.Touches()[0];
    const platform::Touch& second = input.Touches()[1];
    float before = Distance(first.position - first.delta, second.position - second.delta);
    float now = Distance(first.position, second.position);
    // The view follows the fingers: the size scales by the ratio of their distances, so that a
    // spread to twice the distance halves the size on any screen, whatever its pixel count.
    if (before > 0 && now > 0) Zoom(myCamera->OrthographicSize() * (1 - before / now));
  } else if (input.GetPointer()) {
    // Keep the point grabbed at the press under the pointer.
    platform::Vector3 under = myCamera->ScreenToWorld(input.PointerPosition());
    myCamera->SetPosition(myCamera->Position() + (InitialTouch - under));
    ClampToPanBounds();
  }

  // Also brings a size set from elsewhere (the zoom buttons) back into [minZoom, maxZoom].
  Zoom(input.WheelDelta() * 10);
}

void GestureDetector::Zoom(float increment) {
  float size = myCamera->OrthographicSize() - increment;
  myCamera->SetOrthographicSize(std::max(minZoom, std::min(size, maxZoom)));
}

void GestureDetector::ClampToPanBounds() {
  float room = kZoomedOutSize - myCamera->OrthographicSize();
  const float minX = multMinX * room;
  const float maxX = multMaxX * room;
  const float minY = multMinY * room;
  const float maxY = multMaxY * room;
  // One axis at a time, x before y, each correction putting the camera back at its distance.
  platform::Vector3 p = myCamera->Position();
  if (p.x < minX) myCamera->SetPosition({minX, p.y, kCameraZ});
  p = myCamera->Position();
  if (p.x > maxX) myCamera->SetPosition({maxX, p.y, kCameraZ});
  p = myCamera->Position();
  if (p.y < minY) myCamera->SetPosition({p.x, minY, kCameraZ});
  p = myCamera->Position();
  if (p.y > maxY) myCamera->SetPosition({p.x, maxY, kCameraZ});
}

void GestureDetector::SetDisablerShown(bool shown) {
  if (disabler) disabler->SetActive(shown);
}

}  // namespace wabah::input
