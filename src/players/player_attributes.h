#pragma once

#include <string>

#include "platform/component.h"
#include "rooms/component_ref.h"

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::rooms {
class RoomController;
}  // namespace wabah::rooms

namespace wabah::flow {
class GameManager;
}  // namespace wabah::flow

namespace wabah::board {
class CityAttribute;
}  // namespace wabah::board

namespace wabah::players {

class CityPanelLink;
class PlayerAll;

// The pawn record on each pawn object. Each pawn template carries its role number; the creating
// peer fills in the turn index and the nickname on its own copy.
//
// Before its first frame the record of the local peer's own pawn wires itself into the scene: it
// becomes `patt` of the city panel and of the game manager, takes its seat (turn index and city)
// from the seat memory, stands on its spot of its city and shows its own hand. Records of pawns
// other peers created stay inert. A local pawn created again after a reconnect does the same and
// takes over `patt` everywhere.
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
  // Index of the hand container on show on this peer.
  int deckActive = 0;
  // City id of the pawn's city: from the seat memory at start-up, then moved by visits.
  int lastTownId = 0;
  // Visit bookkeeping.
  int playerSpotNumber = 0;
  int prevPlayerSpotNumber = 0;
  board::CityAttribute* currentCity = nullptr;
  board::CityAttribute* prevCity = nullptr;

  rooms::ComponentRef<rooms::RoomController> pr;
  rooms::ComponentRef<PlayerAll> pa;
  CityPanelLink* ccp = nullptr;
  rooms::ComponentRef<flow::GameManager> gm;

  // Shows hand container `numberWantActive` and its marker, hides every other one. A number with
  // no hand container changes nothing.
  void ShowMyDeck(int numberWantActive);

 protected:
  void Awake() override;
  void Start() override;

 private:
  void RegisterAsLocalPawn();
  void StandOnStartingSpot();
};

}  // namespace wabah::players
