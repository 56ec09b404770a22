#include "scenes/game_scene_builder.h"

#include "flow/game_manager.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "players/player_attributes.h"

namespace wabah::scenes {

// Object names of the game scene:
//   GameManager            turn flow and clock
// Pawn templates, created from "Prefabs/<name>" and named <name>:
//   Master, Nurse, Politician, Agronomist, RoyalAcademyScientist, RuralDoctor, RailwayMan, Sailor

GameSceneBuilder::GameSceneBuilder(GameSceneConfig config) : config_(std::move(config)) {}

void GameSceneBuilder::Register(platform::App& app, int sceneIndex) const {
  app.GetSceneManager().Register(sceneIndex, [builder = *this](platform::App& app) { builder.Build(app); });
  RegisterPawnTemplates(app);
}

void GameSceneBuilder::Build(platform::App& app) const {
  app.GetScene().CreateObject("GameManager").AddComponent<flow::GameManager>();
}

void GameSceneBuilder::RegisterPawnTemplates(platform::App& app) const {
  for (const auto& pawn : config_.pawnTemplates) {
    const int role = pawn.playerRole;
    app.GetPrefabs().Register("Prefabs/" + pawn.name, [role](platform::SceneObject& root) {
      root.AddComponent<net::NetIdentity>();
      root.AddComponent<players::PlayerAttributes>(role);
    });
  }
}

}  // namespace wabah::scenes
