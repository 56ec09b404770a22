#include "rooms/connection_indicator.h"

#include "net/app_room_host.h"
#include "net/room_client.h"
#include "platform/image.h"
#include "platform/text.h"

namespace wabah::rooms {

std::string ConnectionIndicator::Line(bool connected) { return connected ? "Terhubung" : "Menghubungkan…"; }

void ConnectionIndicator::Update(float) {
  const net::RoomClient* client = net::FindRoomClient(GetApp());
  // A change of server on the way to a room is no lost connection to the player.
  const bool connected = client && (client->IsConnected() || client->IsChangingServer());
  std::string shown = Line(connected);
  if (line && line->GetText() != shown) line->SetText(std::move(shown));
  const platform::Color colour =
      connected ? platform::Color{0.18f, 0.67f, 0.37f, 1} : platform::Color{0.89f, 0.63f, 0.03f, 1};
  if (mark && !(mark->GetColor() == colour)) mark->SetColor(colour);
}

}  // namespace wabah::rooms
