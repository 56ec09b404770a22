#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::cards {

// One player card in a hand or in the discard pile: a copy of a catalog card. Clicking it opens
// the card panel on it (the scene builder binds the click to CityEventHandler::ShowAction).
class CityEventCard : public platform::Cloneable<CityEventCard> {
 public:
  std::string name;
  std::string descriptionCard;
  std::string cardSprite;
  // The player card index of the catalog card it copies.
  int cardIndex = -1;

  // Whether the card carries the tag "Epidemic".
  bool IsEpidemic() const;
};

}  // namespace wabah::cards
