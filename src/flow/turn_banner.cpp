/*
 * Rebuilds the turn line each frame from the game manager's turn index and the room's lists, and
 * compares it with what is shown before writing. Without a game manager nothing is touched.
 */
#include "flow/turn_banner.h"

#include "flow/game_manager.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "players/player_attributes.h"
#include "rooms/room_controller.h"

namespace wabah::flow {

std::string TurnBanner::BannerText(int turn) const {
  const rooms::RoomController* controller = gm ? gm->pr.Get() : nullptr;
  // The sign is tested before the cast, since a negative turn would become a huge index. Turn 2
  // reads roles[2] and the name at entry 3.
  if (!controller || turn < 0 || static_cast<size_t>(turn) >= controller->roles.size()) return {};
  // Role player k is entry k + 1 of the room's player list; entry 0 is the room master.
  const auto seat = static_cast<size_t>(turn) + 1;
  if (seat >= controller->allNamePlayerInRoom.size()) return {};
  const int role = controller->roles[static_cast<size_t>(turn)];
  std::string text = "Giliran: " + controller->allNamePlayerInRoom[seat];
  if (role >= 0 && static_cast<size_t>(role) < gm->roleName.size()) text += " (" + gm->roleName[role] + ")";
  return text;
}

void TurnBanner::Update(float) {
  if (!gm) return;
  const int turn = gm->currentPlayerTurn;
  if (banner) {
    std::string text = BannerText(turn);
    if (text != banner->GetText()) banner->SetText(std::move(text));
  }
  if (yourTurn) {
    const players::PlayerAttributes* record = gm->patt.Get();
    const rooms::RoomController* controller = gm->pr.Get();
    // The room master takes no turn, so its number in the room is not compared.
    const bool mine = record && controller && !controller->isRoomMaster && record->numberInRoom == turn;
    if (yourTurn->IsActive() != mine) yourTurn->SetActive(mine);
  }
}

}  // namespace wabah::flow
