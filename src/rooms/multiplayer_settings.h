#pragma once

#include "platform/component.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::rooms {

// The few settings the room controller reads. Values come from the scene configuration; nothing
// writes them afterwards. The first instance stays for the whole run: a later one (the menu
// scene loaded again) removes its own object.
class MultiplayerSettings : public platform::Component {
 public:
  // The static reference MultiplayerSettings.multiplayerSettings of this peer; null before the
  // first menu scene.
  static MultiplayerSettings* multiplayerSettings(platform::App& app);

  // On: the start comes from the countdown, and pawns wait until every peer has loaded the game
  // scene. Off: no countdown, and each peer creates its pawn as soon as its game scene has loaded.
  bool delayStart = false;
  // The player count at which the countdown switches to its short count.
  int maxPlayers = 6;
  // Scene index of the game scene.
  int multiplayerScene = 1;

 protected:
  void Awake() override;
};

}  // namespace wabah::rooms
