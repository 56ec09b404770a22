#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wabah::rooms {

// The seat a peer keeps across a reload or a restart: which room, which pawn template, which
// turn index, which city its pawn last stood in. Read defensively: the text comes from storage
// the page does not control.
struct StoredSeat {
  std::string roomName;
  std::string playerRoleNameTemp;
  int numberInRoomTemp = 0;
  int lastTownId = 0;

  std::string ToText() const;
  static std::optional<StoredSeat> FromText(std::string_view text);
  bool operator==(const StoredSeat&) const = default;
};

}  // namespace wabah::rooms
