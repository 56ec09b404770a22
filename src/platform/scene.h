#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/scene_object.h"
#include "platform/vector3.h"
#include "platform/weak_ref.h"

namespace wabah::platform {

class App;
class CloneMap;

// Whether tearing the scene down spares the objects kept across loads.
enum class SparingKept { Yes, No };

// The tree of scene objects of one App and the lifecycle of their components. Objects at the top
// level are kept in creation order (or the order SetSiblingIndex gives them); a scene lookup walks
// them and their children depth first.
//
// Nothing here is freed while a step may still be walking the tree: destroyed objects leave the
// tree at the end of the step (FlushDestroyed) and their memory goes at the end of the frame
// (FreeGraveyard).
class Scene {
 public:
  explicit Scene(App& app);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  App& GetApp() const { return app_; }

  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // A deep copy of `original` (its components, through Component::Clone, and its children) as the
  // last child of `parent` (null: top level), at the original's local position or at the given
  // world position. The copy keeps the original's name, tag and active flags; its components wake
  // once the whole copy exists.
  SceneObject& Instantiate(const SceneObject& original, SceneObject* parent);
  SceneObject& Instantiate(const SceneObject& original, Vector3 position, SceneObject* parent);
  void Destroy(SceneObject& object) { object.Destroy(); }
  void Destroy(Component& component) { component.Object().RemoveComponent(component); }

  std::vector<SceneObject*> Roots() const;
  // Visits objects depth first in sibling order until `visit` returns false. With
  // FindInactive::Exclude the subtrees of inactive objects are skipped.
  void ForEachObject(FindInactive inactive, const std::function<bool(SceneObject&)>& visit) const;

  // The single component of a kind: the first in tree order.
  template <class T>
  T* FindObjectOfType(FindInactive inactive = FindInactive::Exclude) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(FindInactive inactive = FindInactive::Exclude) const;
  // The first active object with this name / tag.
  SceneObject* Find(std::string_view name) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;

  // Bumped by every change a front end shows (objects, interface elements, board pictures), so a
  // front end that saw the same number last frame has nothing to redraw.
  uint64_t ChangeGeneration() const { return changeGeneration_; }
  void MarkChanged() { ++changeGeneration_; }

  // While a batch is open, components added to active objects wait with Awake until the outermost
  // batch closes, so that whoever builds a tree can wire it up completely first (scene loads,
  // Instantiate and prefabs open one).
  class BuildBatch {
   public:
    explicit BuildBatch(Scene& scene);
    ~BuildBatch();
    BuildBatch(const BuildBatch&) = delete;
    BuildBatch& operator=(const BuildBatch&) = delete;

   private:
    Scene& scene_;
  };

  // Steps of the frame and of scene loading, run by App and SceneManager.
  // Runs every pending Start in the order the components became ready, including components that
  // those Starts create.
  void RunPendingStarts();
  void UpdateAll(float dt);
  void FlushDestroyed();
  void FreeGraveyard();
  // Destroys at once (OnDisable, OnDestroy) every top-level object, or all but the kept ones.
  void DestroyAll(SparingKept sparing);

 private:
  friend class SceneObject;
  friend class Component;

  void OnComponentAttached(Component& component);
  void ActivateComponent(Component& component);
  void DeactivateComponent(Component& component);
  void OnHierarchyActivation(SceneObject& top, bool nowActive);
  void QueueDestroy(SceneObject& object);
  void QueueRemoval(Component& component);
  void DestroyObjectNow(SceneObject& object);
  void EndComponent(Component& component);
  void RemoveComponentNow(Component& component);
  SceneObject& CopyTree(const SceneObject& original, SceneObject* parent, CloneMap& map,
                        std::vector<Component*>& copies);
  void RunPendingAwakes();

  App& app_;
  uint64_t nextObjectId_ = 1;
  uint64_t changeGeneration_ = 0;
  int batchDepth_ = 0;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<WeakRef<Component>> pendingAwakes_;
  std::vector<WeakRef<Component>> pendingStarts_;
  std::vector<WeakRef<SceneObject>> pendingDestroys_;
  std::vector<WeakRef<Component>> pendingRemovals_;
  std::vector<std::unique_ptr<SceneObject>> objectGraveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
};

template <class T>
T* Scene::FindObjectOfType(FindInactive inactive) const {
  T* found = nullptr;
  ForEachObject(inactive, [&found](SceneObject& object) {
    found = object.GetComponent<T>();
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(FindInactive inactive) const {
  std::vector<T*> found;
  ForEachObject(inactive, [&found](SceneObject& object) {
    auto own = object.GetComponents<T>();
    found.insert(found.end(), own.begin(), own.end());
    return true;
  });
  return found;
}

template <class T>
T* Component::FindObjectOfType(FindInactive inactive) const {
  return GetScene().FindObjectOfType<T>(inactive);
}

}  // namespace wabah::platform
