/*
 * Stores the line's shape and look; new points mark the component changed without a comparison,
 * while colour, width and order skip equal values.
 */
#include "platform/outline.h"

namespace wabah::platform {

void Outline::SetPoints(std::vector<Vector2> points) {
  points_ = std::move(points);
  MarkChanged();
}

void Outline::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  MarkChanged();
}

void Outline::SetWidth(float width) {
  if (width == width_) return;
  width_ = width;
  MarkChanged();
}

void Outline::SetDrawingOrder(int order) {
  if (order == drawingOrder_) return;
  drawingOrder_ = order;
  MarkChanged();
}

}  // namespace wabah::platform
