/*
 * Setters for a board label that compare first, so setting an equal value leaves the revision
 * alone.
 */
#include "platform/world_text.h"

namespace wabah::platform {

void WorldText::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  MarkChanged();
}

void WorldText::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  MarkChanged();
}

// Compared exactly, so even a tiny difference counts as a change.
void WorldText::SetFontSize(float size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  MarkChanged();
}

void WorldText::SetDrawingOrder(int order) {
  if (order == drawingOrder_) return;
  drawingOrder_ = order;
  MarkChanged();
}

}  // namespace wabah::platform
