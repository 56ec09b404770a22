/*
 * Converts between window pixels and the board plane through one scale, WorldPerPixel, with the
 * window's centre pinned to the camera's position. Both conversions flip y, since pixels count
 * downward and world y upward. Setters skip equal values, so MarkChanged runs only on a real
 * change.
 */
#include "platform/camera.h"

#include <algorithm>

#include "platform/app.h"

namespace wabah::platform {

void Camera::SetOrthographicSize(float size) {
  if (size == orthographicSize_) return;
  orthographicSize_ = size;
  MarkChanged();
}

Vector3 Camera::Position() const { return Object().Position(); }

void Camera::SetPosition(Vector3 position) { Object().SetPosition(position); }

int Camera::PixelWidth() const { return GetApp().GetWindow().Width(); }

int Camera::PixelHeight() const { return GetApp().GetWindow().Height(); }

void Camera::SetMinimumAspect(float aspect) {
  if (aspect == minimumAspect_) return;
  minimumAspect_ = aspect;
  MarkChanged();
}

float Camera::WorldPerPixel() const {
  const float byHeight = 2 * orthographicSize_ / static_cast<float>(PixelHeight());
  if (minimumAspect_ <= 0 || PixelWidth() <= 0) return byHeight;
  // Size 5 and minimum aspect 1 on a 500 x 1000 window: max(10/1000, 10/500) = 0.02, so 10 units
  // span the width and 20 the height.
  return std::max(byHeight, 2 * orthographicSize_ * minimumAspect_ / static_cast<float>(PixelWidth()));
}

Vector3 Camera::ScreenToWorld(Vector2 screen) const {
  float scale = WorldPerPixel();
  Vector3 centre = Position();
  return {centre.x + (screen.x - PixelWidth() / 2.0f) * scale,
          centre.y - (screen.y - PixelHeight() / 2.0f) * scale, 0};
}

Vector2 Camera::WorldToScreen(Vector3 world) const {
  float scale = WorldPerPixel();
  Vector3 centre = Position();
  return {PixelWidth() / 2.0f + (world.x - centre.x) / scale,
          PixelHeight() / 2.0f - (world.y - centre.y) / scale};
}

}  // namespace wabah::platform
