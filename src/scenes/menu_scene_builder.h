#pragma once

#include "net/room_client.h"
#include "scenes/menu_scene_config.h"
#include "scenes/sign_in_panel_builder.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::scenes {

// Builds the menu scene (scene index 0): the lobby with its panels and screens, the waiting room,
// the room controller with its lock panel, the multiplayer settings and the seat memory. The
// last three survive scene loads.
//
//   MenuSceneBuilder(menuConfig, connectSettings).Register(app);
//   GameSceneBuilder(gameConfig).Register(app, menuConfig.multiplayerScene);
//   app.LoadScene(MenuSceneBuilder::kSceneIndex);
class MenuSceneBuilder {
 public:
  static constexpr int kSceneIndex = 0;

  // `connectSettings`: how the lobby reaches the room service (address, version). `signIn`: the
  // sign-in service in front of the lobby; none by default.
  MenuSceneBuilder(MenuSceneConfig config, net::ConnectSettings connectSettings, SignInSettings signIn = {});

  void Register(platform::App& app) const;
  void Build(platform::App& app) const;

 private:
  MenuSceneConfig config_;
  net::ConnectSettings connectSettings_;
  SignInSettings signIn_;
};

}  // namespace wabah::scenes
