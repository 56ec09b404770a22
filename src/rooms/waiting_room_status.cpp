/*
 * Refreshes the waiting room's texts and its start button every frame from the room client and the
 * controller. Update leaves everything as it stands while there is no controller, client or room.
 * It keeps no state of its own, so a changed player list shows in the next frame.
 */
#include "rooms/waiting_room_status.h"

#include "net/app_room_host.h"
#include "net/room_client.h"
#include "platform/button.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "rooms/room_controller.h"

namespace wabah::rooms {
namespace {

void SetText(platform::Text* text, std::string value) {
  if (text && text->GetText() != value) text->SetText(std::move(value));
}

}  // namespace

std::string WaitingRoomStatus::SeatsLine(int players, int seats) {
  return std::to_string(players) + "/" + std::to_string(seats) + " pemain";
}

std::string WaitingRoomStatus::RowMark(int row, int local) {
  // With the local player at 0, row 0 reads "Pangarsa · Kamu"; at 2, row 0 reads "Pangarsa", row 2
  // "Kamu" and row 1 nothing.
  std::string mark = row == 0 ? "Pangarsa" : "";
  if (row == local) mark += mark.empty() ? "Kamu" : " · Kamu";
  return mark;
}

void WaitingRoomStatus::Update(float) {
  net::RoomClient* client = net::FindRoomClient(GetApp());
  if (!controller || !client || !client->InRoom()) return;
  const int players = static_cast<int>(client->Players().size());
  SetText(seatsText, SeatsLine(players, client->MaxPlayers()));
  SetText(roomName, client->RoomName());

  if (platform::SceneObject* panel = controller->playersPanel.Get()) {
    int row = 0;
    for (platform::SceneObject* listing : panel->Children()) {
      for (platform::SceneObject* child : listing->Children()) {
        if (child->Name() == kMarkName)
          SetText(child->GetComponent<platform::Text>(), RowMark(row, controller->myNumberInRoom));
      }
      // Counts listing rows by their place in the panel, which is what myNumberInRoom is compared
      // with.
      ++row;
    }
  }

  // The facilitator alone has nobody to play with: the start waits for the first player.
  const bool alone = players < 2;
  if (platform::SceneObject* start = controller->startButton.Get()) {
    // Interactable() equal to `alone` means the button is in the wrong state, so it is set only on
    // a change.
    if (auto* button = start->GetComponent<platform::Button>(); button && button->Interactable() == alone) {
      button->SetInteractable(!alone);
    }
  }
  SetText(startHint, controller->isRoomMaster && alone ? "Menunggu pemain lain bergabung…" : "");
}

}  // namespace wabah::rooms
