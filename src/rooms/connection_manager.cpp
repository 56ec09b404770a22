#include "rooms/connection_manager.h"

#include "net/app_room_host.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/scene_object.h"
#include "rooms/reconnect_and_rejoin.h"
#include "rooms/room_controller.h"

namespace wabah::rooms {

void ConnectionManager::DisconnectPlayer() {
  if (RoomController* controller = RoomController::room(GetApp())) controller->Object().Destroy();
  // A player who leaves does not want the page to take the seat back on its next start.
  if (ReconnectAndRejoin* seat = ReconnectAndRejoin::reconnectAndRejoin(GetApp())) seat->ForgetStoredSeat();
  if (net::RoomClient* client = net::FindRoomClient(GetApp())) client->Disconnect();
  leaving_ = true;
}

void ConnectionManager::Update(float) {
  if (!leaving_) return;
  const net::RoomClient* client = net::FindRoomClient(GetApp());
  if (client && client->IsConnected()) return;
  leaving_ = false;
  GetApp().GetSceneManager().LoadScene(kFirstScene);
}

}  // namespace wabah::rooms
