/*
 * Holds the state a component carries and passes enable changes on to its scene. GetApp and
 * GetScene go through the owning object, so they need an attached component.
 */
#include "platform/component.h"

#include "platform/app.h"
#include "platform/scene.h"
#include "platform/scene_object.h"

namespace wabah::platform {

Component::Component() : lifeToken_(std::make_shared<char>()) {}

// The copy gets its own life token, so its lifetime is not tied to the original's.
Component::Component(const Component& other)
    : enabled_(other.enabled_), lifeToken_(std::make_shared<char>()), actions_(other.actions_) {}

Component::~Component() = default;

App& Component::GetApp() const { return object_->GetApp(); }

Scene& Component::GetScene() const { return object_->GetScene(); }

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Unattached or destroyed, only the flag changes and the scene is not told.
  if (!object_ || destroyed_) return;
  if (enabled) {
    GetScene().ActivateComponent(*this);
  } else {
    GetScene().DeactivateComponent(*this);
  }
}

bool Component::IsActiveAndEnabled() const {
  return object_ && enabled_ && !destroyed_ && object_->IsActiveInHierarchy();
}

void Component::WriteLog(std::string line) const { GetApp().GetLog().Write(std::move(line)); }

}  // namespace wabah::platform
