/*
 * Trims the give buttons to the number of role players and labels those left with role names.
 */
#include "cards/card_panel_handler.h"

#include "platform/scene_object.h"
#include "platform/text.h"
#include "players/entry_at.h"
#include "rooms/room_controller.h"

namespace wabah::cards {

void CardPanelHandler::Start() {
  const rooms::RoomController* controller = rooms::RoomController::room(GetApp());
  int rolePlayers = 0;
  // The room master's peer uses the count as it is, other peers take one off: 4 there and 5 here
  // both mean 4 role players.
  if (controller) rolePlayers = controller->playersInRoomUsedForStart - (controller->isRoomMaster ? 0 : 1);
  if (rolePlayers < 0) rolePlayers = 0;
  while (static_cast<int>(giveButtons.size()) > rolePlayers) {
    if (giveButtons.back()) giveButtons.back()->SetActive(false);
    giveButtons.pop_back();
  }
  for (int k = 0; k < static_cast<int>(giveButtons.size()); ++k) {
    platform::Text* label = players::PointerAt(playerButtons, k);
    const int* role = controller ? players::EntryAt(controller->roles, k) : nullptr;
    // A missing role or name falls back to the player's number, so k = 0 reads "Beri ke pemain 1".
    const std::string* name = role ? players::EntryAt(roleName, *role) : nullptr;
    if (label) label->SetText("Beri ke " + (name ? *name : "pemain " + std::to_string(k + 1)));
  }
}

}  // namespace wabah::cards
