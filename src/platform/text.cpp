/*
 * Stores a label's text and colour, marking the component changed only when a value differs.
 */
#include "platform/text.h"

namespace wabah::platform {

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  MarkChanged();
}

void Text::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  MarkChanged();
}

}  // namespace wabah::platform
