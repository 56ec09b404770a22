#pragma once

#include <vector>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/vector2.h"
#include "platform/visual_component.h"

namespace wabah::platform {

// A closed line on the board through world points (the border of a region), drawn in its drawing
// order among the pictures.
class Outline : public Cloneable<Outline, VisualComponent> {
 public:
  Outline() = default;

  const std::vector<Vector2>& Points() const { return points_; }
  void SetPoints(std::vector<Vector2> points);
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  // Line width in world units.
  float Width() const { return width_; }
  void SetWidth(float width);
  int DrawingOrder() const { return drawingOrder_; }
  void SetDrawingOrder(int order);

 private:
  std::vector<Vector2> points_;
  Color color_ = Color::White();
  float width_ = 0.1f;
  int drawingOrder_ = 0;
};

}  // namespace wabah::platform
