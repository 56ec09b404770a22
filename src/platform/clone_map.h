#pragma once

#include <unordered_map>

namespace wabah::platform {

class Component;
class SceneObject;

// Pairs each object and component of an instantiated template with its copy, so that a copied
// component can point its references at the copy's own parts instead of the template's.
// A reference to something outside the copied tree maps to itself.
class CloneMap {
 public:
  void Add(const SceneObject* original, SceneObject* copy) { objects_[original] = copy; }
  void Add(const Component* original, Component* copy) { components_[original] = copy; }

  SceneObject* Map(SceneObject* original) const {
    auto it = objects_.find(original);
    return it == objects_.end() ? original : it->second;
  }

  template <class T>
  T* Map(T* original) const {
    auto it = components_.find(original);
    return it == components_.end() ? original : static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<const SceneObject*, SceneObject*> objects_;
  std::unordered_map<const Component*, Component*> components_;
};

}  // namespace wabah::platform
