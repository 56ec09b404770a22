#pragma once

#include <string>

namespace wabah::cards {

// One player card of a catalog (a city, event or epidemic card), as the scene configuration gives it.
struct PlayerCardData {
  // The card's identity in the room: hands and the discard pile find cards by it.
  std::string name;
  std::string descriptionCard;
  std::string cardSprite;
  // "Epidemic" on epidemic cards, empty otherwise.
  std::string tag;
};

inline constexpr const char* kEpidemicTag = "Epidemic";

// One infection card: the card of one city.
struct InfectionCardData {
  std::string name;  // the city's name
  std::string id;    // the infection card index in decimal
  std::string cardSprite;
};

}  // namespace wabah::cards
