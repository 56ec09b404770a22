#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::players {

// The pawn record on each pawn object. Each pawn template carries its role number; the creating
// peer fills in the turn index and the nickname on its own copy.
class PlayerAttributes : public platform::Cloneable<PlayerAttributes> {
 public:
  PlayerAttributes() = default;
  explicit PlayerAttributes(int role) : playerRole(role) {}

  // The pawn's own identity: says whether the local peer controls the pawn. Found as it wakes.
  net::NetIdentity* pv = nullptr;
  // Role number; part of the template.
  int playerRole = 0;
  // Turn index; 0 on the room master's pawn.
  int numberInRoom = 0;
  // The creator's nickname, set on the creating peer.
  std::string playerName;

 protected:
  void Awake() override;
};

}  // namespace wabah::players
