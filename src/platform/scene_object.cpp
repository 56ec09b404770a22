/*
 * Implements the nodes of the scene tree: activation, position, parenting, sibling order and
 * component ownership. Each node sits in exactly one owning list, its parent's children or the
 * scene's roots, and moves and reordering work on that list. Active state and world position are
 * not cached but computed by walking up the parents. Visible changes raise the revision counters,
 * while activation changes, new components and destruction are handed to the scene, which carries
 * out their effects.
 */
#include "platform/scene_object.h"

#include <algorithm>

#include "platform/app.h"
#include "platform/scene.h"

namespace wabah::platform {

SceneObject::SceneObject(Scene& scene, uint64_t id, std::string name)
    : scene_(&scene), id_(id), name_(std::move(name)), lifeToken_(std::make_shared<char>()) {}

SceneObject::~SceneObject() = default;

App& SceneObject::GetApp() const { return scene_->GetApp(); }

void SceneObject::MarkChanged() {
  ++revision_;
  scene_->MarkChanged();
}

void SceneObject::SetName(std::string name) {
  if (name == name_) return;
  name_ = std::move(name);
  MarkChanged();
}

bool SceneObject::IsActiveInHierarchy() const {
  for (const SceneObject* object = this; object; object = object->parent_) {
    if (!object->activeSelf_) return false;
  }
  return true;
}

bool SceneObject::IsGoingAway() const {
  // Ancestors count too, because a parent's destruction takes its whole subtree along.
  for (const SceneObject* object = this; object; object = object->parent_) {
    if (object->destroyPending_ || object->destroyed_) return true;
  }
  return false;
}

void SceneObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  // Sampled before and after the flag changes: under an inactive parent both are false, so the
  // scene is not told.
  bool wasActive = IsActiveInHierarchy();
  activeSelf_ = active;
  MarkChanged();
  bool isActive = IsActiveInHierarchy();
  if (isActive != wasActive && !destroyed_) scene_->OnHierarchyActivation(*this, isActive);
}

Vector3 SceneObject::Position() const {
  return parent_ ? parent_->Position() + localPosition_ : localPosition_;
}

void SceneObject::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? world - parent_->Position() : world);
}

void SceneObject::SetLocalPosition(Vector3 local) {
  if (local == localPosition_) return;
  localPosition_ = local;
  MarkChanged();
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::Siblings() const {
  return parent_ ? parent_->children_ : scene_->roots_;
}

bool SceneObject::IsInSubtreeOf(const SceneObject& other) const {
  for (const SceneObject* object = this; object; object = object->parent_) {
    if (object == &other) return true;
  }
  return false;
}

bool SceneObject::SetParent(SceneObject* parent, KeepWorldPosition keep) {
  if (destroyed_) return false;
  if (parent == parent_) return true;
  // The walk starts at the new parent itself, so this also refuses making an object its own
  // parent.
  if (parent && parent->IsInSubtreeOf(*this)) {
    GetApp().GetLog().Write("SetParent: '" + name_ + "' cannot go under itself or its own child '" +
                            parent->name_ + "'");
    return false;
  }
  // World position and activity depend on the ancestors, so both are read before the parent
  // changes.
  Vector3 world = Position();
  bool wasActive = IsActiveInHierarchy();

  auto& from = Siblings();
  auto it = std::find_if(from.begin(), from.end(), [this](auto& sibling) { return sibling.get() == this; });
  // An object already taken out of the tree (being destroyed) has no place to move from.
  if (it == from.end()) return false;
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  // Siblings() follows parent_, so this call yields the new list, whereas `from` still refers to
  // the old one.
  Siblings().push_back(std::move(self));
  // Only top-level objects survive a scene load: one moved under another object now belongs to
  // that object's fate.
  if (parent_) kept_ = false;

  if (keep == KeepWorldPosition::Yes) {
    // With the parent at x = 3 and the object at world x = 5, the local x becomes 2.
    localPosition_ = parent_ ? world - parent_->Position() : world;
  }
  MarkChanged();
  bool isActive = IsActiveInHierarchy();
  if (isActive != wasActive) scene_->OnHierarchyActivation(*this, isActive);
  return true;
}

std::vector<SceneObject*> SceneObject::Children() const {
  std::vector<SceneObject*> children;
  children.reserve(children_.size());
  for (auto& child : children_) children.push_back(child.get());
  return children;
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* current = this;
  // For "a/b" the first pass looks for "a" and leaves "b", and the second finds "b" and ends the
  // loop. Only the first child with a matching name is followed, with no return to a later
  // namesake. An empty path gives null.
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& child : current->children_) {
      if (child->name_ == name) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return current == this ? nullptr : const_cast<SceneObject*>(current);
}

int SceneObject::GetSiblingIndex() const {
  auto& siblings = Siblings();
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  // Reached when the object has already been taken out of its list.
  return -1;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& siblings = Siblings();
  int current = GetSiblingIndex();
  if (current < 0) return;
  // The object is in the list, so the upper bound is at least 0.
  int target = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  if (target == current) return;
  auto begin = siblings.begin();
  if (target < current) {
    // Shifts the objects in between by one and keeps their order: in A B C D, moving index 3 to 1
    // gives A D B C.
    std::rotate(begin + target, begin + current, begin + current + 1);
  } else {
    // The opposite direction: moving index 1 to 3 gives A C D B.
    std::rotate(begin + current, begin + current + 1, begin + target + 1);
  }
  MarkChanged();
}

void SceneObject::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size()) - 1); }

void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  Component& attached = *component;
  attached.object_ = this;
  components_.push_back(std::move(component));
  // Comes last, so the component already has its object and owner when the scene handles it.
  scene_->OnComponentAttached(attached);
}

std::vector<Component*> SceneObject::Components() const {
  std::vector<Component*> components;
  components.reserve(components_.size());
  for (auto& component : components_) components.push_back(component.get());
  return components;
}

void SceneObject::RemoveComponent(Component& component) {
  // A component belonging to another object is ignored.
  if (component.object_ != this) return;
  scene_->QueueRemoval(component);
}

ActionHandler SceneObject::FindAction(std::string_view name) const {
  for (auto& component : components_) {
    // Destroyed components can still be in the list, and their handlers must not be returned.
    if (component->destroyed_) continue;
    if (ActionHandler handler = component->FindAction(name)) return handler;
  }
  return {};
}

void SceneObject::Destroy() { scene_->QueueDestroy(*this); }

void SceneObject::DontDestroyOnLoad() {
  if (destroyed_) return;
  // Without a parent the local position is the world position, so the object stays in place.
  if (parent_) SetParent(nullptr, KeepWorldPosition::Yes);
  kept_ = true;
}

}  // namespace wabah::platform
