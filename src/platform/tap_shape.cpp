/*
 * Tests whether a world point falls inside a circle or a turned rectangle centred on the object's
 * position plus an offset.
 */
#include "platform/tap_shape.h"

#include <cmath>

#include "platform/scene_object.h"

namespace wabah::platform {

void TapShape::SetCircle(float radius) {
  kind_ = TapShapeKind::Circle;
  radius_ = radius;
}

void TapShape::SetRectangle(Vector2 size) {
  kind_ = TapShapeKind::Rectangle;
  size_ = size;
}

bool TapShape::Contains(Vector2 worldPoint) const {
  Vector2 d = worldPoint - (Object().Position().Xy() + offset_);
  if (kind_ == TapShapeKind::Circle) return d.x * d.x + d.y * d.y <= radius_ * radius_;
  // Into the rectangle's own axes.
  const float c = std::cos(rotation_), s = std::sin(rotation_);
  // Turns the difference back by the rotation: at a quarter turn, d = (0, 1) becomes local (1, 0).
  const Vector2 local{c * d.x + s * d.y, -s * d.x + c * d.y};
  return std::abs(local.x) <= size_.x / 2 && std::abs(local.y) <= size_.y / 2;
}

}  // namespace wabah::platform
