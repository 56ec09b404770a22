#pragma once

#include <optional>
#include <string>

#include "net/room_client.h"
#include "platform/component.h"
#include "platform/weak_ref.h"
#include "rooms/component_ref.h"
#include "rooms/stored_seat.h"

namespace wabah::platform {
class App;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::rooms {

// The intervals of the reconnect watcher (scene configuration), in seconds.
struct ReconnectIntervals {
  float timeAmountForReconnect = 2.0f;
  float timeAmountForRejoin = 3.0f;
  float waitForReconnect = 0.0f;  // starting values
  float waitForRejoin = 0.0f;
};

// The local player's seat, kept from the menu scene through the game scene and across drops: the
// pawn record reads it at its first frame and a pawn created again after a reconnect is placed
// from it. The newest instance always wins: an older one is destroyed when a new one wakes, so
// the menu scene loaded again starts from the configured starting values.
//
// The same object watches the connection every frame: it shows the ping, the connection-lost
// and connection-back panels, and after a drop keeps asking to reconnect and, once the game has
// started on this peer, to rejoin the room, at the configured intervals.
//
// Where the front end keeps seats across runs (App::GetSeatStore), the seat is written there
// whenever it changes once the pawn exists, and a stored seat is taken back at start-up: the
// lobby rejoins its room as soon as it is connected.
class ReconnectAndRejoin : public platform::Component, public net::RoomListener {
 public:
  // The static reference ReconnectAndRejoin.reconnectAndRejoin of this peer.
  static ReconnectAndRejoin* reconnectAndRejoin(platform::App& app);

  explicit ReconnectAndRejoin(ReconnectIntervals intervals = {});

  // ---- the seat ----
  // Name of the room this peer is in (the name the service confirmed), for a rejoin.
  std::string roomNameTemp;
  // Pawn template name of the local role player's role, written when its pawn is created.
  std::string playerRoleNameTemp;
  // Turn index of the local role player; stays 0 on the room master's peer, which is the room
  // master pawn's own index.
  int numberInRoomTemp = 0;
  // City id of the city the local pawn last went to; its starting value is where pawns begin.
  int lastTownId = 0;
  // A seat kept from an earlier run that the lobby is to take back once connected; cleared when
  // the rejoin has been asked for.
  std::optional<std::string> seatToTakeBack;

  // ---- the watcher ----
  bool isConnected = true;
  bool iJustDisconected = false;
  platform::WeakRef<platform::SceneObject> panelError, panelConnected;
  ComponentRef<platform::Text> textPing;
  float waitForReconnect = 0;
  float timeAmountForReconnect = 0;
  float waitForRejoin = 0;
  float timeAmountForRejoin = 0;
  bool connectionCheckForPanel = false;
  bool firstTime = true;

  // Asks the room service to rejoin the room named `roomNameTemp`.
  void RejoinToRoom();
  // In a room again: the drop is over, and the others are told.
  void CheckIfJoinRoom();
  // A control: creates the local pawn again from the seat and tells the others this peer is back.
  void InstantiatePawn();
  // The seat kept in the front end's store is no longer wanted (the player left the game).
  void ForgetStoredSeat();

  // ---- room notifications ----
  void OnConnected() override;
  void OnDisconnected(net::DisconnectCause cause) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update(float dt) override;

 private:
  net::RoomClient* Client() const;
  // The game has started on this peer (the room controller has made its pawn).
  bool GameStartedHere() const;
  void StopClock();
  // Writes the seat to the front end's store when it changed.
  void KeepSeat();

  std::optional<StoredSeat> keptSeat_;
};

}  // namespace wabah::rooms
