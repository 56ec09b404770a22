#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::platform {
class Button;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::rooms {

class RoomController;

// What the waiting room tells a table beyond the listing itself: how many of the room's seats are
// taken ("3/4 pemain"), which row is the facilitator and which is this device's player (a mark
// beside each row, the row's own text stays as listed), the room's name on its own for reading it
// out or copying the invitation, and why the start control does not start yet while the
// facilitator is alone. It reads the room client and the controller each frame and writes a text
// only when it changes.
class WaitingRoomStatus : public platform::Component {
 public:
  // The rows' marks are the child of this name in each listing row.
  static constexpr const char* kMarkName = "PlayerListingMark";

  RoomController* controller = nullptr;
  platform::Text* seatsText = nullptr;
  platform::Text* roomName = nullptr;
  platform::Text* startHint = nullptr;

  // "3/4 pemain": players in the room over its seats.
  static std::string SeatsLine(int players, int seats);
  // The mark of row `row` on a device whose player stands at `local`: the facilitator is row 0.
  static std::string RowMark(int row, int local);

 protected:
  void Update(float dt) override;
};

}  // namespace wabah::rooms
