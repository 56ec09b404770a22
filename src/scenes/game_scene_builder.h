#pragma once

#include <optional>

#include "scenes/board_config.h"
#include "scenes/game_scene_config.h"
#include "scenes/help_config.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::scenes {

// Builds the game scene from the board (data/board/board.json) and the game scene's values
// (data/game_scene.json): the map and its cities, the camera with its gestures, the city panel,
// the roster, the game manager and the sound corner, each with a stable object name (listed in
// game_scene_builder.cpp). It also registers the pawn templates ("Prefabs/Master" and one per
// role name), which every peer must have to create the pawns the others make.
class GameSceneBuilder {
 public:
  // With the board compiled into the program, or a given one. A board that did not load is
  // written to the diagnostic log at each build, and the scene is built without the board's
  // objects: the controllers are there, the map and its cities are not.
  explicit GameSceneBuilder(GameSceneConfig config);
  GameSceneBuilder(GameSceneConfig config, ConfigResult<BoardConfig> board);

  // Registers the scene under `sceneIndex` (the settings' multiplayerScene) and the templates.
  void Register(platform::App& app, int sceneIndex) const;
  void Build(platform::App& app) const;
  void RegisterPawnTemplates(platform::App& app) const;
  // The scene opens with the tutorial and has the help panel (players' peers); without, the board
  // is free from the first frame (headless peers and tests).
  GameSceneBuilder& WithHelp(HelpConfig help);

 private:
  GameSceneConfig config_;
  ConfigResult<BoardConfig> board_;
  std::optional<HelpConfig> help_;
};

}  // namespace wabah::scenes
