/*
 * Setters for a board picture that return early on an equal value, so only a real change bumps its
 * revision.
 */
#include "platform/sprite.h"

namespace wabah::platform {

void Sprite::SetPicture(std::string picture) {
  if (picture == picture_) return;
  picture_ = std::move(picture);
  MarkChanged();
}

void Sprite::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  MarkChanged();
}

void Sprite::SetDrawingOrder(int order) {
  if (order == drawingOrder_) return;
  drawingOrder_ = order;
  MarkChanged();
}

// Angles are compared as given, not wrapped, so 0 and a full turn count as different.
void Sprite::SetRotation(float radians) {
  if (radians == rotation_) return;
  rotation_ = radians;
  MarkChanged();
}

void Sprite::SetSize(Vector2 size) {
  if (size == size_) return;
  size_ = size;
  MarkChanged();
}

}  // namespace wabah::platform
