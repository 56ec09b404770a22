/*
 * Each Dispatch handles a press, then hovering, then a release, with a fresh hit test for each.
 * The pressed and hovered objects are remembered between frames as weak references and checked for
 * null before use, since they may be destroyed in the meantime.
 */
#include "platform/pointer_dispatcher.h"

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/tap_shape.h"

namespace wabah::platform {

Camera* PointerDispatcher::MainCamera() const {
  for (Camera* camera : scene_.FindObjectsOfType<Camera>()) {
    if (camera->Enabled()) return camera;
  }
  return nullptr;
}

SceneObject* PointerDispatcher::HitTest(Vector2 screen) const {
  Camera* camera = MainCamera();
  if (!camera) return nullptr;
  Vector2 world = camera->ScreenToWorld(screen).Xy();
  SceneObject* best = nullptr;
  int bestOrder = 0;
  float bestZ = 0;
  scene_.ForEachObject(FindInactive::Exclude, [&](SceneObject& object) {
    for (TapShape* shape : object.GetComponents<TapShape>()) {
      if (!shape->Enabled() || shape->IsDestroyed() || !shape->Contains(world)) continue;
      float z = object.Position().z;
      // Higher order wins, then lower z. On a full tie, such as two shapes at order 0 and z 1, the
      // one visited later wins.
      bool wins = !best || shape->Order() > bestOrder || (shape->Order() == bestOrder && z <= bestZ);
      if (wins) {
        best = &object;
        bestOrder = shape->Order();
        bestZ = z;
      }
    }
    return true;
  });
  return best;
}

void PointerDispatcher::Deliver(SceneObject& target, void (Component::*event)()) {
  for (Component* component : target.Components()) {
    // An earlier callback in this loop may have destroyed, removed or disabled the component.
    if (component->destroyed_ || component->removalPending_ || !component->enableNotified_) continue;
    (component->*event)();
  }
}

void PointerDispatcher::Dispatch() {
  if (input_.GetPointerDown()) {
    pressed_ = {};
    // Uses the press position, as the pointer may have moved on within the same frame.
    if (SceneObject* target = HitTest(input_.PressPosition())) {
      pressed_ = target->Ref();
      Deliver(*target, &Component::OnPress);
    }
  }

  SceneObject* over = input_.IsPointerInside() ? HitTest(input_.PointerPosition()) : nullptr;
  SceneObject* previous = hovered_.Get();
  if (previous && previous != over) Deliver(*previous, &Component::OnHoverExit);
  hovered_ = over ? over->Ref() : WeakRef<SceneObject>();
  if (over) Deliver(*over, &Component::OnHover);

  if (input_.GetPointerUp()) {
    SceneObject* pressed = pressed_.Get();
    // Forgotten whatever the outcome, so a release over another object or over none ends the press
    // without a tap.
    pressed_ = {};
    if (pressed && HitTest(input_.PointerPosition()) == pressed) Deliver(*pressed, &Component::OnTap);
  }
}

}  // namespace wabah::platform
