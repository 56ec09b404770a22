#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/action_table.h"
#include "platform/component.h"
#include "platform/vector3.h"
#include "platform/weak_ref.h"

namespace wabah::platform {

class App;
class Scene;

// Whether re-parenting keeps the object where it is in the world or keeps its offset from the
// parent.
enum class KeepWorldPosition { Yes, No };

// One node of the scene tree. A parent owns its children (kept in sibling order) and its
// components. Objects are made by Scene::CreateObject / Instantiate and ended by Destroy, which
// takes effect at the end of the current step, never while the tree is being walked.
//
// Positions have no rotation or scale: an object's world position is its local position plus its
// parent's world position.
class SceneObject {
 public:
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  // Unique within the App for the object's lifetime; never reused.
  uint64_t Id() const { return id_; }
  Scene& GetScene() const { return *scene_; }
  App& GetApp() const;

  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // Show / hide. IsActive is the object's own flag; IsActiveInHierarchy also needs every ancestor
  // to be active, and is what decides whether its components run and whether it is drawn.
  void SetActive(bool active);
  bool IsActive() const { return activeSelf_; }
  bool IsActiveInHierarchy() const;

  Vector3 Position() const;
  void SetPosition(Vector3 world);
  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 local);
  void Translate(Vector3 delta) { SetLocalPosition(localPosition_ + delta); }

  SceneObject* Parent() const { return parent_; }
  // Moves the object under `parent` (null: to the top level) as its last child. Refuses, with a
  // diagnostic line, to put an object under itself or under one of its descendants.
  bool SetParent(SceneObject* parent, KeepWorldPosition keep = KeepWorldPosition::Yes);
  size_t ChildCount() const { return children_.size(); }
  SceneObject& Child(size_t index) const { return *children_.at(index); }
  // A snapshot, safe to walk while children are added, moved or destroyed.
  std::vector<SceneObject*> Children() const;
  // The child with this name, or a path of names separated by '/'; null when there is none.
  SceneObject* FindChild(std::string_view path) const;

  // Position among the siblings (the top-level objects for an object without parent).
  int GetSiblingIndex() const;
  // Clamped into the valid range.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& component = *owned;
    AttachComponent(std::move(owned));
    return component;
  }
  // The first component of type T (or derived from it) in attachment order, or null.
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // This object first, then its descendants in tree order.
  template <class T>
  T* GetComponentInChildren(FindInactive inactive = FindInactive::Exclude) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(FindInactive inactive = FindInactive::Exclude) const;
  std::vector<Component*> Components() const;
  // Deferred like Destroy: the component keeps working until the end of the current step.
  void RemoveComponent(Component& component);
  template <class T>
  bool RemoveComponent() {
    T* component = GetComponent<T>();
    if (component) RemoveComponent(*component);
    return component != nullptr;
  }

  // The handler registered under `name` by the first of the object's components (in attachment
  // order) that has one. Names are distinct per object in practice; a name registered on two
  // components of one object reaches the first only.
  ActionHandler FindAction(std::string_view name) const;

  // Destroys the object and its subtree at the end of the current step.
  void Destroy();
  bool IsDestroyed() const { return destroyed_; }
  WeakRef<SceneObject> Ref() { return {this, lifeToken_}; }

  // Keeps the object through scene loads. Only top-level objects are kept, so a child is first
  // moved to the top level (keeping its world position).
  void DontDestroyOnLoad();
  bool IsKeptAcrossLoads() const { return kept_; }

  // Bumped by every change a front end shows: active flag, position, parent, sibling order, name.
  uint64_t Revision() const { return revision_; }

 private:
  friend class Scene;

  SceneObject(Scene& scene, uint64_t id, std::string name);
  void AttachComponent(std::unique_ptr<Component> component);
  void MarkChanged();
  std::vector<std::unique_ptr<SceneObject>>& Siblings() const;
  bool IsInSubtreeOf(const SceneObject& other) const;
  // Destroy was called on the object or an ancestor and has not taken effect yet.
  bool IsGoingAway() const;

  Scene* scene_;
  uint64_t id_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool kept_ = false;
  bool destroyed_ = false;
  bool destroyPending_ = false;
  Vector3 localPosition_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  uint64_t revision_ = 0;
  std::shared_ptr<char> lifeToken_;
};

template <class T>
T* SceneObject::GetComponent() const {
  for (auto& component : components_) {
    if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> found;
  for (auto& component : components_) {
    if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
  }
  return found;
}

template <class T>
T* SceneObject::GetComponentInChildren(FindInactive inactive) const {
  if (inactive == FindInactive::Exclude && !IsActiveInHierarchy()) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (auto& child : children_) {
    if (T* found = child->GetComponentInChildren<T>(inactive)) return found;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(FindInactive inactive) const {
  std::vector<T*> found;
  if (inactive == FindInactive::Exclude && !IsActiveInHierarchy()) return found;
  found = GetComponents<T>();
  for (auto& child : children_) {
    auto below = child->GetComponentsInChildren<T>(inactive);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

}  // namespace wabah::platform
