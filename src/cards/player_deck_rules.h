#pragma once

#include <string_view>
#include <vector>

namespace wabah::platform {
class Random;
}  // namespace wabah::platform

namespace wabah::cards {

// The counts of a room's player deck. R is the number of role players.
// Epidemic cards in play: 4 for "easy", 5 for "medium", 6 for anything else (the comparison is
// exact and case-sensitive, so "Hard" and "" play six).
int EpidemicCardCount(std::string_view difficulty);
// Event cards in play: R + 2.
int EventCardsInPlay(int rolePlayers);
// Starting hand size: 6 − R below five role players, otherwise 2.
int StartingHandSize(int rolePlayers);

// The catalog sizes: C city cards, E event cards, X epidemic cards. A player card index names
// city card i for i < C, event card i − C below C + E, epidemic card i − C − E below C + E + X.
struct CatalogSizes {
  int cities = 0;
  int events = 0;
  int epidemics = 0;

  int Total() const { return cities + events + epidemics; }
  bool IsCity(int index) const { return index >= 0 && index < cities; }
  bool IsEvent(int index) const { return index >= cities && index < cities + events; }
  bool IsEpidemic(int index) const { return index >= cities + events && index < Total(); }
  bool Contains(int index) const { return index >= 0 && index < Total(); }
};

// Whether catalogs of these sizes can serve a deal for `rolePlayers` at any difficulty: enough
// event cards (R + 2), epidemic cards (six) and city and event cards for the starting hands.
bool CatalogsMeetDeal(const CatalogSizes& sizes, int rolePlayers);

// The room build's result, as player card indices.
struct RoomDeal {
  // The deck after the deal, bottom card first.
  std::vector<int> deck;
  // The R·H starting-hand cards, in the order they are drawn; hand 0 receives the last H of them.
  std::vector<int> handCards;
};

// The shuffle and deal of the room master's peer: `eventsInPlay` event cards drawn at random join
// the city cards, which are shuffled; the starting-hand cards are drawn from them; the first
// `epidemics` epidemic cards are then shuffled into the rest. No starting hand can hold an
// epidemic card. Each draw takes a uniform index of the list's current length.
RoomDeal ShuffleAndDeal(const CatalogSizes& sizes, int epidemics, int eventsInPlay, int rolePlayers,
                        platform::Random& random);

// The cards hand `hand` receives from `handCards`, in the order they are given: the gifts take
// the last card waiting, so hand 0 gets the last H entries, last one first.
std::vector<int> CardsOfHand(const std::vector<int>& handCards, int handSize, int hand);

// Where the local deck build puts its next epidemic card in a deck of `deckLength` cards: a
// uniform place, drawn again while it lies within one place of an earlier epidemic position
// (each earlier one compared in turn, the ones before it not compared again).
int EpidemicPosition(const std::vector<int>& earlier, int deckLength, platform::Random& random);

}  // namespace wabah::cards
