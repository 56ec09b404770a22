#pragma once

#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/visual_component.h"

namespace wabah::platform {

// A label of the on-screen interface. The front end sets it as plain text, never as markup.
class Text : public Cloneable<Text, VisualComponent> {
 public:
  Text() = default;
  explicit Text(std::string text) : text_(std::move(text)) {}

  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  Color GetColor() const { return color_; }
  void SetColor(Color color);

 private:
  std::string text_;
  Color color_ = Color::Black();
};

}  // namespace wabah::platform
