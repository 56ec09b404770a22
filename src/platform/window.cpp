/*
 * Records the game's window requests and the size in effect, which SetResolution changes at once.
 */
#include "platform/window.h"

namespace wabah::platform {

void Window::SetResolution(int width, int height, WindowMode mode) {
  requestedWidth_ = width;
  requestedHeight_ = height;
  ++requestRevision_;
  SetActualSize(width, height);
  mode_ = mode;
}

void Window::SetFullScreen(bool fullScreen) {
  ++requestRevision_;
  mode_ = fullScreen ? WindowMode::FullScreen : WindowMode::Windowed;
}

void Window::SetActualSize(int width, int height) {
  // Zero or negative sizes are ignored, each dimension on its own.
  if (width > 0) width_ = width;
  if (height > 0) height_ = height;
}

}  // namespace wabah::platform
