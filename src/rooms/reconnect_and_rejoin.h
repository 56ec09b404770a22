#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::rooms {

// The local player's seat, kept from the menu scene through the game scene and across drops: the
// pawn record reads it at its first frame and a pawn created again after a reconnect is placed
// from it. The newest instance always wins: an older one is destroyed when a new one wakes, so
// the menu scene loaded again starts from the configured starting values.
class ReconnectAndRejoin : public platform::Component {
 public:
  // The static reference ReconnectAndRejoin.reconnectAndRejoin of this peer.
  static ReconnectAndRejoin* reconnectAndRejoin(platform::App& app);

  // Name of the room created or joined by name, for a rejoin. A random join leaves it as it was.
  std::string roomNameTemp;
  // Pawn template name of the local role player's role, written when its pawn is created.
  std::string playerRoleNameTemp;
  // Turn index of the local role player; stays 0 on the room master's peer, which is the room
  // master pawn's own index.
  int numberInRoomTemp = 0;
  // City id of the city the local pawn last went to; its starting value is where pawns begin.
  int lastTownId = 0;

 protected:
  void Awake() override;
};

}  // namespace wabah::rooms
