#pragma once

#include "platform/vector2.h"
#include "platform/weak_ref.h"

namespace wabah::platform {

class Camera;
class Component;
class Input;
class Scene;
class SceneObject;

// Turns the primary pointer into events on board objects, once per frame before Update: the
// object under the pointer is found through the scene's camera and the objects' tap shapes, and
// its running components receive OnPress, OnTap (pressed and released on the same object), OnHover
// (every frame) and OnHoverExit. It does not look at whether the pointer is over an interface
// element: the game's board tap gate decides that.
class PointerDispatcher {
 public:
  PointerDispatcher(Scene& scene, const Input& input) : scene_(scene), input_(input) {}

  void Dispatch();

  // The first active and enabled camera in tree order, or null.
  Camera* MainCamera() const;
  // The board object under a screen point, or null.
  SceneObject* HitTest(Vector2 screen) const;
  SceneObject* Hovered() const { return hovered_.Get(); }

 private:
  void Deliver(SceneObject& target, void (Component::*event)());

  Scene& scene_;
  const Input& input_;
  WeakRef<SceneObject> pressed_;
  WeakRef<SceneObject> hovered_;
};

}  // namespace wabah::platform
