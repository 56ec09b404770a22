#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vector3.h"

namespace wabah::platform {
class App;
class Camera;
class Outline;
class Sprite;
class WorldText;
}  // namespace wabah::platform

namespace wabah::web {

// Draws the board on the page's one canvas through the scene's main camera: every active Sprite
// and WorldText by drawing order (tree order among equals), at the device pixel ratio. A sprite
// shows its picture when the page has one of that name and otherwise a shape in its colour.
//
// The canvas is redrawn only when something on it changed: one of the board's objects (a Sprite or
// WorldText, or its object), the camera, the viewport, or a picture that finished loading. A
// change of the interface alone leaves it as it is.
class CanvasRenderer {
 public:
  explicit CanvasRenderer(platform::App& app) : app_(app) {}
  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;

  // The viewport in CSS pixels and the device pixel ratio, as the page last reported them.
  void SetViewport(int width, int height, double pixelRatio);
  // Returns whether it drew.
  bool Draw();

  // Board objects drawn by the last draw (after culling).
  int LastDrawnCount() const { return lastDrawnCount_; }

 private:
  // One of the two is set.
  struct Drawable {
    int order = 0;
    size_t treeIndex = 0;
    const platform::Sprite* sprite = nullptr;
    const platform::WorldText* text = nullptr;
    const platform::Outline* outline = nullptr;
  };

  int PictureIndex(const std::string& name);
  // Fills drawables_ in tree order; returns a number that changes with anything they show.
  uint64_t CollectDrawables(const platform::Camera* camera);
  void Paint(const platform::Camera* camera);

  platform::App& app_;
  int width_ = 0;
  int height_ = 0;
  double pixelRatio_ = 1;
  bool drawn_ = false;
  uint64_t drawnGeneration_ = 0;
  uint64_t drawnSignature_ = 0;
  int drawnWidth_ = 0;
  int drawnHeight_ = 0;
  double drawnPixelRatio_ = 0;
  int drawnPicturesVersion_ = -1;
  const platform::Camera* drawnCamera_ = nullptr;
  std::vector<Drawable> drawables_;
  // Screen points of the outline being drawn, reused between outlines.
  std::vector<float> outlinePoints_;
  std::unordered_map<std::string, int> pictureIndex_;
  int lastDrawnCount_ = 0;
};

}  // namespace wabah::web
