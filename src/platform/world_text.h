#pragma once

#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/visual_component.h"

namespace wabah::platform {

// A label drawn on the board, centred on its object's position, as plain text.
class WorldText : public Cloneable<WorldText, VisualComponent> {
 public:
  WorldText() = default;
  explicit WorldText(std::string text) : text_(std::move(text)) {}

  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  // Line height in world units.
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size);
  int DrawingOrder() const { return drawingOrder_; }
  void SetDrawingOrder(int order);

 private:
  std::string text_;
  Color color_ = Color::Black();
  float fontSize_ = 1;
  int drawingOrder_ = 0;
};

}  // namespace wabah::platform
