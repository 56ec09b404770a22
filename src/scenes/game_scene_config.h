#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scenes/scene_config.h"

namespace wabah::scenes {

// The game scene's values (data/game_scene.json). So far: the pawn templates, each created from
// "Prefabs/<name>", with the role number its pawn record carries.
struct GameSceneConfig {
  static constexpr std::string_view kFileName = "game_scene.json";

  struct PawnTemplate {
    std::string name;
    int playerRole = 0;
  };
  // "Master" and one template per role name, each once.
  std::vector<PawnTemplate> pawnTemplates;

  static ConfigResult<GameSceneConfig> Parse(std::string_view text);
  static ConfigResult<GameSceneConfig> Embedded();
  static ConfigResult<GameSceneConfig> LoadFile(const std::string& path);
};

}  // namespace wabah::scenes
