#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/vector3.h"

namespace wabah::platform {

class Scene;
class SceneObject;
class Log;

// Fills a freshly created object with a template's components and children.
using PrefabBuilder = std::function<void(SceneObject& root)>;

// Templates that objects are created from by resource path ("Prefabs/Master"), as networked
// creation needs: every peer builds the same object from the same path.
class PrefabLibrary {
 public:
  PrefabLibrary(Scene& scene, Log& log) : scene_(scene), log_(log) {}

  // A second registration of a path replaces the first.
  void Register(std::string path, PrefabBuilder builder);
  bool Has(std::string_view path) const;
  // Creates the object, named after the last part of the path, at a world position under `parent`
  // (null: top level). Its components wake once the builder has run. An unknown path creates
  // nothing and writes a diagnostic line.
  SceneObject* Create(std::string_view path, Vector3 position, SceneObject* parent = nullptr);

 private:
  Scene& scene_;
  Log& log_;
  std::map<std::string, PrefabBuilder, std::less<>> builders_;
};

}  // namespace wabah::platform
