#pragma once

#include <optional>

#include "platform/vector3.h"

namespace wabah::platform {
class Text;
}  // namespace wabah::platform

namespace wabah::players {

class PlayerAttributes;

// What the roster and the local pawn record need of the city panel: its `patt`, its `ownerText`
// and the pawn spots of its cities (`playerSpots` of `allCity`). The city panel component
// implements it; the roster finds it in the scene as its `ccp`.
class CityPanelLink {
 public:
  // Sets the panel's `patt`, the local peer's pawn record.
  virtual void SetLocalPawnRecord(PlayerAttributes* record) = 0;
  virtual platform::Text* OwnerText() const = 0;
  // The world position of spot `spot` of city `cityId`; none when the city or the spot does not
  // exist.
  virtual std::optional<platform::Vector3> PlayerSpotPosition(int cityId, int spot) const = 0;

  virtual ~CityPanelLink() = default;
};

}  // namespace wabah::players
