#pragma once

#include <functional>
#include <map>
#include <optional>

#include "platform/signal.h"

namespace wabah::platform {

class App;

// Builds one scene's objects (the menu, the game) into the App's scene.
using SceneBuilder = std::function<void(App& app)>;

// Scenes by index and their loading. A load is synchronous and runs, in this order: destroy every
// object not kept across loads (OnDisable, OnDestroy), build the new scene, Awake (and OnEnable)
// of all its components, the scene-loaded notifications with the index, then every pending Start
// in the order the components became ready. When LoadScene returns the scene is fully set up, so
// the next room message dispatched finds it so.
//
// A load asked for while one runs (from a builder, an Awake, a listener or a Start) follows right
// after it, before LoadScene returns to the first caller.
class SceneManager {
 public:
  explicit SceneManager(App& app) : app_(app) {}

  // A second builder for an index replaces the first.
  void Register(int index, SceneBuilder builder);
  bool Has(int index) const { return builders_.count(index) != 0; }
  // False, with a diagnostic line and nothing changed, when no scene has this index.
  bool LoadScene(int index);
  // -1 until the first load.
  int CurrentIndex() const { return current_; }
  Signal<int>& SceneLoaded() { return sceneLoaded_; }

 private:
  void LoadNow(int index);

  App& app_;
  std::map<int, SceneBuilder> builders_;
  int current_ = -1;
  bool loading_ = false;
  std::optional<int> queued_;
  Signal<int> sceneLoaded_;
};

}  // namespace wabah::platform
