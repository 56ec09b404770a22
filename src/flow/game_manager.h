#pragma once

#include "platform/component.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::flow {

// The game scene's turn flow and clock. So far it holds the two flags the room controller reads
// and writes when a player drops and comes back; the turns and the clock itself build on them.
class GameManager : public platform::Component {
 public:
  // The static reference GameManager.instance of this peer: the game manager of the loaded game
  // scene, null outside it.
  static GameManager* instance(platform::App& app);

  // Whether the game clock runs.
  bool startClock = false;
  // Set once the room master has ended the setup; a returning player restarts the clock only then.
  bool isAlreadyEndSetup = false;

 protected:
  void Awake() override;
};

}  // namespace wabah::flow
