/*
 * Builds a room's player deck by moving card indices between lists one random entry at a time, so
 * a card is in one list at once and cannot be dealt twice. ShuffleAndDeal takes the starting hands
 * out before the epidemic cards join the rest, and CardsOfHand then cuts single hands from that
 * result. Chance comes only from the caller's generator, so adding or reordering draws changes the
 * deal.
 */
#include "cards/player_deck_rules.h"

#include <cstdlib>

#include "platform/random.h"

namespace wabah::cards {
namespace {

// Draw at random: a uniform entry of `from` moves to the end of `to`.
void DrawAtRandom(std::vector<int>& from, std::vector<int>& to, platform::Random& random) {
  // `from` must not be empty; each caller's loop checks that first.
  const int at = random.Below(static_cast<int>(from.size()));
  to.push_back(from[static_cast<size_t>(at)]);
  from.erase(from.begin() + at);
}

std::vector<int> Counting(int first, int count) {
  std::vector<int> list;
  list.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) list.push_back(first + i);
  return list;
}

}  // namespace

int EpidemicCardCount(std::string_view difficulty) {
  if (difficulty == "easy") return 4;
  if (difficulty == "medium") return 5;
  return 6;
}

int EventCardsInPlay(int rolePlayers) { return rolePlayers + 2; }

int StartingHandSize(int rolePlayers) { return rolePlayers < 5 ? 6 - rolePlayers : 2; }

bool CatalogsMeetDeal(const CatalogSizes& sizes, int rolePlayers) {
  const int inPlay = EventCardsInPlay(rolePlayers);
  return sizes.events >= inPlay && sizes.epidemics >= 6 &&
         sizes.cities + inPlay >= rolePlayers * StartingHandSize(rolePlayers);
}

RoomDeal ShuffleAndDeal(const CatalogSizes& sizes, int epidemics, int eventsInPlay, int rolePlayers,
                        platform::Random& random) {
  std::vector<int> sortedCity = Counting(0, sizes.cities);
  std::vector<int> sortedEvent = Counting(sizes.cities, sizes.events);
  // The three ranges adjoin: with 10 cities and 4 events, events are 10 to 13 and epidemics start
  // at 14.
  const std::vector<int> sortedEpidemic = Counting(sizes.cities + sizes.events, sizes.epidemics);
  // From here `sortedCity` holds events too; those left in `sortedEvent` stay out of the game.
  for (int i = 0; i < eventsInPlay && !sortedEvent.empty(); ++i) DrawAtRandom(sortedEvent, sortedCity, random);

  std::vector<int> preEpidemic;
  while (!sortedCity.empty()) DrawAtRandom(sortedCity, preEpidemic, random);

  RoomDeal deal;
  const int handCards = rolePlayers * StartingHandSize(rolePlayers);
  for (int i = 0; i < handCards && !preEpidemic.empty(); ++i) DrawAtRandom(preEpidemic, deal.handCards, random);
  for (int i = 0; i < epidemics && i < static_cast<int>(sortedEpidemic.size()); ++i) {
    preEpidemic.push_back(sortedEpidemic[static_cast<size_t>(i)]);
  }
  while (!preEpidemic.empty()) DrawAtRandom(preEpidemic, deal.deck, random);
  return deal;
}

std::vector<int> CardsOfHand(const std::vector<int>& handCards, int handSize, int hand) {
  std::vector<int> cards;
  // With 8 cards and hands of 2, hand 1 starts at 7 - 2 = 5 and gets entries 5 and 4. A short list
  // leaves the highest hands short or empty.
  const int last = static_cast<int>(handCards.size()) - 1 - hand * handSize;
  for (int i = 0; i < handSize && last - i >= 0; ++i) cards.push_back(handCards[static_cast<size_t>(last - i)]);
  return cards;
}

int EpidemicPosition(const std::vector<int>& earlier, int deckLength, platform::Random& random) {
  if (deckLength <= 0) return 0;
  int r = random.Below(deckLength);
  // A deck of three cards or fewer may have no place clear of an earlier one: give up there
  // rather than draw for ever.
  constexpr int kMaxDraws = 1000;
  for (int p : earlier) {
    // With length 3 and an earlier epidemic at 1, every place is too close, so the last redraw
    // stands.
    for (int draws = 0; std::abs(r - p) <= 1 && draws < kMaxDraws; ++draws) r = random.Below(deckLength);
  }
  return r;
}

}  // namespace wabah::cards
