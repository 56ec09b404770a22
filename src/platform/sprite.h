#pragma once

#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/vector2.h"
#include "platform/visual_component.h"

namespace wabah::platform {

// A picture on the board, centred on its object's position. Higher drawing orders are drawn later,
// on top.
class Sprite : public Cloneable<Sprite, VisualComponent> {
 public:
  Sprite() = default;
  explicit Sprite(std::string picture) : picture_(std::move(picture)) {}

  const std::string& Picture() const { return picture_; }
  void SetPicture(std::string picture);
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  int DrawingOrder() const { return drawingOrder_; }
  void SetDrawingOrder(int order);
  // Width and height in world units.
  Vector2 Size() const { return size_; }
  void SetSize(Vector2 size);
  // Turned about its centre, in radians counter-clockwise (a lane stretched between two cities).
  float Rotation() const { return rotation_; }
  void SetRotation(float radians);

 private:
  std::string picture_;
  Color color_ = Color::White();
  int drawingOrder_ = 0;
  Vector2 size_{1, 1};
  float rotation_ = 0;
};

}  // namespace wabah::platform
