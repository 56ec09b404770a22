#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/action_table.h"
#include "platform/weak_ref.h"

namespace wabah::platform {

class App;
class CloneMap;
class Scene;
class SceneObject;

// Whether a scene lookup also returns objects that are hidden (inactive in the hierarchy).
enum class FindInactive { Exclude, Include };

// Base of everything attached to a scene object: game controllers, interface elements, board
// pictures. The platform calls the lifecycle operations below, always in this order:
//   created -> Awake -> OnEnable -> (before the component's first frame) Start -> Update every
//   frame while active and enabled -> OnDisable -> OnDestroy.
// Awake runs once, when the component first sits on an object that is active in the hierarchy
// (at once for AddComponent in a running scene, after the whole tree is built for a scene load,
// an Instantiate or a prefab). Start runs once, at the next start step, and only while the
// component is active and enabled; a component created during Update starts in the next frame.
// OnEnable / OnDisable follow every change of "active and enabled" after Awake.
//
// The constructor runs before the component is attached: reach the object and the App from Awake
// on, never from the constructor.
class Component {
 public:
  Component();
  virtual ~Component();
  Component& operator=(const Component&) = delete;

  SceneObject& Object() const { return *object_; }
  bool IsAttached() const { return object_ != nullptr; }
  App& GetApp() const;
  Scene& GetScene() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }
  WeakRef<Component> Ref() { return {this, lifeToken_}; }

  // Shorthands for the same calls on the object and the scene. Defined in scene_object.h and
  // scene.h, which every component source includes anyway.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* FindObjectOfType(FindInactive inactive = FindInactive::Exclude) const;
  // Writes one line to the App's diagnostic log.
  void WriteLog(std::string line) const;

  // Copying for Instantiate. A component that can sit on a template returns a copy of itself
  // (derive from Cloneable<Self> to get this for free). The default returns null: Instantiate then
  // leaves the component out of the copy and writes a diagnostic line.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  // Called on each copy once the whole tree is copied, before Awake: point references that named
  // parts of the template at the same parts of the copy.
  virtual void RemapAfterClone(const CloneMap& map) { (void)map; }

  // Registers the handler of a room-wide action under its exact name. Parameters are int32_t or
  // std::string (by value or const reference). See ActionTable for how arguments are checked.
  template <class C, class... Params>
  void RegisterAction(std::string name, void (C::*method)(Params...)) {
    static_assert(std::is_base_of_v<Component, C>, "RegisterAction takes a method of the component");
    actions_.Add(std::move(name), ActionTable::MakeInvoker(method));
  }
  ActionHandler FindAction(std::string_view name) {
    const ActionInvoker* invoker = actions_.Find(name);
    return invoker ? ActionHandler(this, invoker) : ActionHandler();
  }

 protected:
  // A copy starts unattached and fresh: only the enabled flag and the action table carry over.
  Component(const Component& other);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update(float dt) { (void)dt; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Pointer events on the object's tap shape, delivered by the core before Update.
  // OnPress: the primary pointer went down on the object. OnTap: it went down and came back up
  // on the same object. OnHover: every frame the pointer rests on the object. OnHoverExit: the
  // first frame it no longer does.
  virtual void OnPress() {}
  virtual void OnTap() {}
  virtual void OnHover() {}
  virtual void OnHoverExit() {}

 private:
  friend class Scene;
  friend class SceneObject;
  friend class PointerDispatcher;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  // OnEnable has run and no OnDisable since.
  bool enableNotified_ = false;
  bool destroyed_ = false;
  bool removalPending_ = false;
  std::shared_ptr<char> lifeToken_;
  ActionTable actions_;
};

// Gives a component the copy that Instantiate needs: `class Row : public Cloneable<Row> {...}`,
// or `Cloneable<Self, Base>` to sit on another component base.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace wabah::platform
