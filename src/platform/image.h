#pragma once

#include <string>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/visual_component.h"

namespace wabah::platform {

// A picture of the on-screen interface, tinted by a colour whose alpha is its opacity.
class Image : public Cloneable<Image, VisualComponent> {
 public:
  Image() = default;
  explicit Image(std::string picture) : picture_(std::move(picture)) {}

  // The picture's name in the game's data; empty shows only the colour.
  const std::string& Picture() const { return picture_; }
  void SetPicture(std::string picture);
  Color GetColor() const { return color_; }
  void SetColor(Color color);

 private:
  std::string picture_;
  Color color_ = Color::White();
};

}  // namespace wabah::platform
