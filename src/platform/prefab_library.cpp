/*
 * Maps paths to builder functions and runs the matching one on a new object already placed in the
 * scene.
 */
#include "platform/prefab_library.h"

#include "platform/log.h"
#include "platform/scene.h"

namespace wabah::platform {

void PrefabLibrary::Register(std::string path, PrefabBuilder builder) {
  builders_.insert_or_assign(std::move(path), std::move(builder));
}

bool PrefabLibrary::Has(std::string_view path) const { return builders_.find(path) != builders_.end(); }

SceneObject* PrefabLibrary::Create(std::string_view path, Vector3 position, SceneObject* parent) {
  auto it = builders_.find(path);
  if (it == builders_.end()) {
    log_.Write("No prefab at '" + std::string(path) + "'");
    return nullptr;
  }
  // "Prefabs/Master" gives the name Master; a path without a slash is used whole.
  size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // Delays Awake until the outermost batch closes, after the builder has added its components and
  // children.
  Scene::BuildBatch batch(scene_);
  SceneObject& object = scene_.CreateObject(std::move(name), parent);
  object.SetPosition(position);
  it->second(object);
  return &object;
}

}  // namespace wabah::platform
