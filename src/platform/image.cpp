/*
 * Holds a picture name and a tint, and marks the component changed only when a new value differs.
 */
#include "platform/image.h"

namespace wabah::platform {

void Image::SetPicture(std::string picture) {
  if (picture == picture_) return;
  picture_ = std::move(picture);
  MarkChanged();
}

void Image::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  MarkChanged();
}

}  // namespace wabah::platform
