#pragma once

#include "scenes/game_scene_config.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::scenes {

// Builds the game scene and registers the pawn templates ("Prefabs/Master" and one per role
// name), which every peer must have to create the pawns the others make.
class GameSceneBuilder {
 public:
  explicit GameSceneBuilder(GameSceneConfig config);

  // Registers the scene under `sceneIndex` (the settings' multiplayerScene) and the templates.
  void Register(platform::App& app, int sceneIndex) const;
  void Build(platform::App& app) const;
  void RegisterPawnTemplates(platform::App& app) const;

 private:
  GameSceneConfig config_;
};

}  // namespace wabah::scenes
