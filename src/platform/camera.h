#pragma once

#include "platform/component.h"
#include "platform/vector2.h"
#include "platform/vector3.h"
#include "platform/visual_component.h"

namespace wabah::platform {

// The orthographic board camera. It looks along +z from its object's position (the board sits at
// z = 0) and shows 2 x OrthographicSize world units of height over the window's height; the width
// follows the window's aspect. A window narrower than the camera's minimum aspect (a phone held
// upright) shows at least 2 x OrthographicSize x that aspect of width instead, and as much more
// height as its shape gives, so a size frames the same stretch of board across on every screen.
// Screen points are pixels from the window's top-left corner, y down.
// The core hit-tests board taps through the first active camera of the scene.
class Camera : public Cloneable<Camera, VisualComponent> {
 public:
  // Half the visible world height on a window at least as wide as the minimum aspect; smaller is
  // closer.
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size);
  // Width over height below which the view keeps its width rather than its height; 0: none.
  float MinimumAspect() const { return minimumAspect_; }
  void SetMinimumAspect(float aspect);
  Vector3 Position() const;
  void SetPosition(Vector3 position);

  int PixelWidth() const;
  int PixelHeight() const;
  // World units per pixel.
  float WorldPerPixel() const;

  // The board point (z = 0) under a screen point.
  Vector3 ScreenToWorld(Vector2 screen) const;
  Vector2 WorldToScreen(Vector3 world) const;

 private:
  float orthographicSize_ = 5;
  float minimumAspect_ = 0;
};

}  // namespace wabah::platform
