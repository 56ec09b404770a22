#pragma once

#include <cstdint>

namespace wabah::platform {

enum class WindowMode { Windowed, FullScreen };

// What the game knows and asks of the window. The game requests a size and mode; the front end
// applies what it can and reports the size it really has, which the camera uses. Headless, a
// request simply becomes the size.
class Window {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  WindowMode Mode() const { return mode_; }
  bool IsFullScreen() const { return mode_ == WindowMode::FullScreen; }

  // Requests from the game.
  void SetResolution(int width, int height, WindowMode mode);
  void SetFullScreen(bool fullScreen);
  int RequestedWidth() const { return requestedWidth_; }
  int RequestedHeight() const { return requestedHeight_; }

  // From the front end: the viewport it actually has, in pixels.
  void SetActualSize(int width, int height);
  void SetActualMode(WindowMode mode) { mode_ = mode; }

  // Bumped by every request, so a front end notices one.
  uint64_t RequestRevision() const { return requestRevision_; }

  // Keep running while the application is in the background.
  bool RunInBackground() const { return runInBackground_; }
  void SetRunInBackground(bool run) { runInBackground_ = run; }

 private:
  int width_ = 1280;
  int height_ = 720;
  int requestedWidth_ = 1280;
  int requestedHeight_ = 720;
  WindowMode mode_ = WindowMode::Windowed;
  uint64_t requestRevision_ = 0;
  bool runInBackground_ = false;
};

}  // namespace wabah::platform
