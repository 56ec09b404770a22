/*
 * Owns the object tree and drives the life of its components from Awake through OnEnable, Start
 * and Update to OnDisable and OnDestroy. Batches hold back Awake while objects are built, and
 * enabling a component queues its first Start for RunPendingStarts. Queued destruction goes in
 * stages: a request only sets a flag, FlushDestroyed runs the ending callbacks and moves the
 * object or component to a graveyard, and FreeGraveyard releases the memory. Loops that call back
 * into components rely on that delay for their raw pointers.
 */
#include "platform/scene.h"

#include <algorithm>
#include <typeinfo>

#include "platform/app.h"
#include "platform/clone_map.h"

namespace wabah::platform {

Scene::Scene(App& app) : app_(app) {}

// Tearing down the App ends objects without their callbacks: the services those callbacks would
// reach are being torn down too.
Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
  auto owned = std::unique_ptr<SceneObject>(new SceneObject(*this, nextObjectId_++, std::move(name)));
  // The reference outlives the move below, since the child list or roots_ takes over the pointer
  // and the object itself stays put.
  SceneObject& object = *owned;
  object.parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(std::move(owned));
  MarkChanged();
  return object;
}

SceneObject& Scene::Instantiate(const SceneObject& original, SceneObject* parent) {
  // Keeps the copies asleep until all of them exist and have been remapped.
  BuildBatch batch(*this);
  CloneMap map;
  std::vector<Component*> copies;
  SceneObject& copy = CopyTree(original, parent, map, copies);
  for (Component* component : copies) component->RemapAfterClone(map);
  return copy;
}

SceneObject& Scene::Instantiate(const SceneObject& original, Vector3 position, SceneObject* parent) {
  // Nested around the inner batch, whose end lowers the depth from 2 to 1, so Awake waits until
  // the position is set.
  BuildBatch batch(*this);
  SceneObject& copy = Instantiate(original, parent);
  copy.SetPosition(position);
  return copy;
}

SceneObject& Scene::CopyTree(const SceneObject& original, SceneObject* parent, CloneMap& map,
                             std::vector<Component*>& copies) {
  // Taken first: the copy may be going under the original itself.
  std::vector<SceneObject*> children = original.Children();
  SceneObject& copy = CreateObject(original.name_, parent);
  copy.tag_ = original.tag_;
  copy.activeSelf_ = original.activeSelf_;
  copy.localPosition_ = original.localPosition_;
  map.Add(&original, &copy);
  for (auto& component : original.components_) {
    if (component->destroyed_) continue;
    std::unique_ptr<Component> clone = component->Clone();
    // A component without a clone is logged and left out; the rest of the copy goes on.
    if (!clone) {
      const Component& uncopied = *component;
      app_.GetLog().Write("Instantiate: a component of '" + original.name_ + "' cannot be copied (" +
                          typeid(uncopied).name() + ")");
      continue;
    }
    Component* raw = clone.get();
    map.Add(component.get(), raw);
    copies.push_back(raw);
    copy.AttachComponent(std::move(clone));
  }
  for (SceneObject* child : children) CopyTree(*child, &copy, map, copies);
  return copy;
}

std::vector<SceneObject*> Scene::Roots() const {
  std::vector<SceneObject*> roots;
  roots.reserve(roots_.size());
  for (auto& root : roots_) roots.push_back(root.get());
  return roots;
}

namespace {

// Goes depth first, parent before children. Under Exclude an inactive object is skipped with its
// whole subtree but returns true, so its siblings are still visited; false from visit stops the
// entire walk.
bool Walk(SceneObject& object, FindInactive inactive, const std::function<bool(SceneObject&)>& visit) {
  if (inactive == FindInactive::Exclude && !object.IsActive()) return true;
  if (!visit(object)) return false;
  for (size_t i = 0; i < object.ChildCount(); ++i) {
    if (!Walk(object.Child(i), inactive, visit)) return false;
  }
  return true;
}

}  // namespace

// The visitor must not add or remove top-level objects, as that would invalidate the loop over
// roots_.
void Scene::ForEachObject(FindInactive inactive, const std::function<bool(SceneObject&)>& visit) const {
  for (auto& root : roots_) {
    if (!Walk(*root, inactive, visit)) return;
  }
}

SceneObject* Scene::Find(std::string_view name) const {
  SceneObject* found = nullptr;
  ForEachObject(FindInactive::Exclude, [&](SceneObject& object) {
    if (object.Name() == name) found = &object;
    // False ends the walk, so the first match in tree order wins.
    return found == nullptr;
  });
  return found;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  ForEachObject(FindInactive::Exclude, [&](SceneObject& object) {
    if (object.CompareTag(tag)) found = &object;
    return found == nullptr;
  });
  return found;
}

std::vector<SceneObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> found;
  ForEachObject(FindInactive::Exclude, [&](SceneObject& object) {
    if (object.CompareTag(tag)) found.push_back(&object);
    return true;
  });
  return found;
}

Scene::BuildBatch::BuildBatch(Scene& scene) : scene_(scene) { ++scene_.batchDepth_; }

Scene::BuildBatch::~BuildBatch() {
  if (--scene_.batchDepth_ == 0) scene_.RunPendingAwakes();
}

void Scene::RunPendingAwakes() {
  while (!pendingAwakes_.empty()) {
    // Moved out first, because an Awake that opens a batch of its own can fill and drain
    // pendingAwakes_ while this loop runs.
    auto ready = std::move(pendingAwakes_);
    pendingAwakes_.clear();
    for (auto& ref : ready) {
      if (Component* component = ref.Get()) ActivateComponent(*component);
    }
  }
}

void Scene::OnComponentAttached(Component& component) {
  MarkChanged();
  ActivateComponent(component);
}

// Runs Awake once in a component's life and OnEnable once per enabled spell; the flags make
// repeated calls do nothing. An open batch only queues a component that has not woken, while one
// already awake is enabled at once.
void Scene::ActivateComponent(Component& component) {
  if (component.destroyed_ || !component.object_->IsActiveInHierarchy()) return;
  if (!component.awoken_) {
    if (batchDepth_ > 0) {
      pendingAwakes_.push_back(component.Ref());
      return;
    }
    component.awoken_ = true;
    component.Awake();
    // Awake may have destroyed the component or hidden its object, and then OnEnable must not run.
    if (component.destroyed_ || !component.object_->IsActiveInHierarchy()) return;
  }
  if (component.enabled_ && !component.enableNotified_) {
    component.enableNotified_ = true;
    component.OnEnable();
    // Queued at each enabling until started, because RunPendingStarts drops entries that are
    // disabled at their turn. Duplicates do no harm, as started_ is checked there.
    if (!component.started_) pendingStarts_.push_back(component.Ref());
  }
}

void Scene::DeactivateComponent(Component& component) {
  // OnDisable answers an earlier OnEnable, so a component that had none is passed over.
  if (!component.enableNotified_) return;
  component.enableNotified_ = false;
  component.OnDisable();
}

void Scene::OnHierarchyActivation(SceneObject& top, bool nowActive) {
  // Gathered before any callback runs: callbacks may change the tree they were found in. Hidden
  // subtrees below `top` stay hidden and are left alone.
  std::vector<Component*> affected;
  auto gather = [&affected](SceneObject& object) {
    for (auto& component : object.components_) affected.push_back(component.get());
    return true;
  };
  // Taken directly, since Walk with Exclude would skip an inactive top together with everything
  // below it.
  gather(top);
  for (SceneObject* child : top.Children()) Walk(*child, FindInactive::Exclude, gather);
  for (Component* component : affected) {
    if (nowActive) {
      ActivateComponent(*component);
    } else {
      DeactivateComponent(*component);
    }
  }
}

void Scene::RunPendingStarts() {
  // A Start may enable further components; they start in another round of the same call.
  while (!pendingStarts_.empty()) {
    auto ready = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (auto& ref : ready) {
      Component* component = ref.Get();
      // A component that is not running now starts when it is next enabled: OnEnable queues it again.
      if (!component || component->started_ || !component->enableNotified_) continue;
      if (component->removalPending_ || component->object_->IsGoingAway()) continue;
      component->started_ = true;
      component->Start();
    }
  }
}

void Scene::UpdateAll(float dt) {
  // The list is fixed before any Update runs, so what an Update creates waits for the next call.
  std::vector<Component*> running;
  ForEachObject(FindInactive::Exclude, [&running](SceneObject& object) {
    for (auto& component : object.components_) {
      if (component->started_ && component->enableNotified_) running.push_back(component.get());
    }
    return true;
  });
  // Pointers stay valid through the walk: nothing is freed before FreeGraveyard.
  for (Component* component : running) {
    // Checked again, as an earlier Update may have disabled or destroyed it.
    if (component->destroyed_ || !component->started_ || !component->enableNotified_) continue;
    component->Update(dt);
  }
}

void Scene::QueueDestroy(SceneObject& object) {
  if (object.destroyed_ || object.destroyPending_) return;
  // The flag drops repeated requests, so the object is queued once.
  object.destroyPending_ = true;
  pendingDestroys_.push_back(object.Ref());
}

void Scene::QueueRemoval(Component& component) {
  if (component.destroyed_ || component.removalPending_) return;
  component.removalPending_ = true;
  pendingRemovals_.push_back(component.Ref());
}

void Scene::FlushDestroyed() {
  // Callbacks of destroyed components may destroy more; those go in the same flush.
  while (!pendingDestroys_.empty() || !pendingRemovals_.empty()) {
    auto objects = std::move(pendingDestroys_);
    pendingDestroys_.clear();
    for (auto& ref : objects) {
      if (SceneObject* object = ref.Get()) DestroyObjectNow(*object);
    }
    auto components = std::move(pendingRemovals_);
    pendingRemovals_.clear();
    for (auto& ref : components) {
      if (Component* component = ref.Get()) RemoveComponentNow(*component);
    }
  }
}

void Scene::DestroyObjectNow(SceneObject& object) {
  if (object.destroyed_) return;
  // Out of the tree first, so that nothing finds it while its components say goodbye.
  auto& siblings = object.Siblings();
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& s) { return s.get() == &object; });
  if (it == siblings.end()) return;
  objectGraveyard_.push_back(std::move(*it));
  siblings.erase(it);
  if (object.parent_) object.parent_->MarkChanged();
  object.parent_ = nullptr;
  // Also covers objects that were never queued, as from DestroyAll, so that a later QueueDestroy
  // ignores them.
  object.destroyPending_ = true;
  MarkChanged();

  // Listed up front with inactive objects included, because the callbacks below may change the
  // tree.
  std::vector<SceneObject*> subtree;
  Walk(object, FindInactive::Include, [&subtree](SceneObject& o) {
    subtree.push_back(&o);
    return true;
  });
  for (SceneObject* o : subtree) {
    for (Component* component : o->Components()) EndComponent(*component);
  }
  // Marked only after all components have ended, so no object of the subtree counts as destroyed
  // during their callbacks.
  for (SceneObject* o : subtree) {
    o->destroyed_ = true;
    o->lifeToken_.reset();
  }
}

void Scene::EndComponent(Component& component) {
  if (component.destroyed_) return;
  // OnDisable comes before OnDestroy, and a component that never woke gets neither.
  DeactivateComponent(component);
  if (component.awoken_) component.OnDestroy();
  component.destroyed_ = true;
  component.lifeToken_.reset();
  app_.GetStatics().Forget(component);
}

void Scene::RemoveComponentNow(Component& component) {
  SceneObject& object = *component.object_;
  // Destroying the object has already ended its components, and they are freed along with it.
  if (object.destroyed_) return;
  EndComponent(component);
  auto& list = object.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == &component; });
  if (it == list.end()) return;
  componentGraveyard_.push_back(std::move(*it));
  list.erase(it);
  object.MarkChanged();
}

void Scene::FreeGraveyard() {
  // Whatever is still queued gets its ending callbacks before memory is released. Raw pointers to
  // destroyed objects or components must not be used after this call.
  FlushDestroyed();
  objectGraveyard_.clear();
  componentGraveyard_.clear();
}

void Scene::DestroyAll(SparingKept sparing) {
  // Roots returns a separate list, needed because DestroyObjectNow erases from roots_ during the
  // loop. A kept root spares its whole tree.
  for (SceneObject* root : Roots()) {
    if (sparing == SparingKept::Yes && root->kept_) continue;
    DestroyObjectNow(*root);
  }
}

}  // namespace wabah::platform
