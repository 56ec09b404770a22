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
  return std::abs(d.x) <= size_.x / 2 && std::abs(d.y) <= size_.y / 2;
}

}  // namespace wabah::platform
