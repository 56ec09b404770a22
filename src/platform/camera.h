#pragma once

#include "platform/component.h"
#include "platform/vector2.h"
#include "platform/vector3.h"
#include "platform/visual_component.h"

namespace wabah::platform {

// The orthographic board camera. It looks along +z from its object's position (the board sits at
// z = 0) and shows 2 x OrthographicSize world units of height over the window's height; the width
// follows the window's aspect. Screen points are pixels from the window's top-left corner, y down.
// The core hit-tests board taps through the first active camera of the scene.
class Camera : public Cloneable<Camera, VisualComponent> {
 public:
  // Half the visible world height; smaller is closer.
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size);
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
};

}  // namespace wabah::platform
