#pragma once

#include "platform/component.h"
#include "platform/vector2.h"

namespace wabah::platform {

enum class TapShapeKind { Circle, Rectangle };

// The area of a board object that pointer events hit, in world units around the object's position
// (plus an offset). Where shapes overlap, the one with the highest order wins, then the one
// nearest the camera (lowest z), then the one later in tree order (drawn later). Scene builders
// give a shape the drawing order of the picture it covers.
class TapShape : public Cloneable<TapShape> {
 public:
  TapShape() = default;
  // A circle of this radius / a rectangle of this width and height.
  explicit TapShape(float radius) { SetCircle(radius); }
  explicit TapShape(Vector2 size) { SetRectangle(size); }

  TapShapeKind Kind() const { return kind_; }
  void SetCircle(float radius);
  void SetRectangle(Vector2 size);
  float Radius() const { return radius_; }
  Vector2 Size() const { return size_; }
  Vector2 Offset() const { return offset_; }
  void SetOffset(Vector2 offset) { offset_ = offset; }
  // A rectangle turned about its centre, in radians counter-clockwise.
  float Rotation() const { return rotation_; }
  void SetRotation(float radians) { rotation_ = radians; }
  int Order() const { return order_; }
  void SetOrder(int order) { order_ = order; }

  bool Contains(Vector2 worldPoint) const;

 private:
  TapShapeKind kind_ = TapShapeKind::Circle;
  float radius_ = 0.5f;
  Vector2 size_{1, 1};
  Vector2 offset_;
  float rotation_ = 0;
  int order_ = 0;
};

}  // namespace wabah::platform
