// The rules of the room's player deck: the counts by difficulty and by number of role players,
// the card index ranges, the shuffle and deal, which hand gets which dealt cards, and the local
// build's spacing of epidemic cards.

#include "cards/player_deck_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "cards/city_event_deck.h"
#include "platform/random.h"

namespace wabah::cards {
namespace {

// EpidemicCardCount matches "easy" and "medium" character for character, and every other text
// tried here gives six, the count of "hard". So "Hard" gets its six by the same fallback that
// "Easy" and "easy " with its trailing blank fall into.
TEST(PlayerDeckRules, EpidemicCardsByDifficultyAreExactAndCaseSensitive) {
  const struct {
    const char* difficulty;
    int epidemics;
  } cases[] = {{"easy", 4}, {"medium", 5}, {"hard", 6}, {"Hard", 6}, {"Easy", 6}, {"", 6}, {"easy ", 6}, {"MEDIUM", 6}};
  for (const auto& c : cases) EXPECT_EQ(EpidemicCardCount(c.difficulty), c.epidemics) << '"' << c.difficulty << '"';
}

// Event cards are the number of role players plus two. The hand shrinks from five to two and stays
// at two from four role players on, so four hold 4 * 2 = 8 cards and six hold 12.
TEST(PlayerDeckRules, EventCardsAndHandSizeFollowTheNumberOfRolePlayers) {
  const struct {
    int rolePlayers;
    int events;
    int handSize;
  } cases[] = {{1, 3, 5}, {2, 4, 4}, {3, 5, 3}, {4, 6, 2}, {5, 7, 2}, {6, 8, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rolePlayers);
    EXPECT_EQ(EventCardsInPlay(c.rolePlayers), c.events);
    EXPECT_EQ(StartingHandSize(c.rolePlayers), c.handSize);
  }
}

// The three lists share one run of indices: cities first, then events, then epidemics. With 3, 2
// and 1 entries, index 4 is event 4 - 3 = 1, index 5 is epidemic 5 - 3 - 2 = 0, and 6 is the first
// index past the end.
TEST(PlayerDeckRules, ACardIndexNamesOneCatalogEntryAndNothingOutsideThem) {
  CityEventDeck deck;
  for (int i = 0; i < 3; ++i) deck.deckList.push_back({"city" + std::to_string(i), "", "", ""});
  for (int i = 0; i < 2; ++i) deck.eventList.push_back({"event" + std::to_string(i), "", "", ""});
  deck.pandemicList.push_back({"epidemic0", "", "", "Epidemic"});
  const struct {
    int index;
    const char* name;  // null: outside the catalogs
  } cases[] = {{-1, nullptr},   {0, "city0"},      {2, "city2"}, {3, "event0"},
               {4, "event1"},   {5, "epidemic0"},  {6, nullptr}, {1000, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const PlayerCardData* card = deck.CardAt(c.index);
    if (!c.name) {
      EXPECT_EQ(card, nullptr);
    } else {
      // This has to stop the test on null, because the next line reads through the pointer.
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(card->name, c.name);
    }
  }
}

TEST(PlayerDeckRules, CatalogsMustHoldEnoughEventAndEpidemicCardsForTheDeal) {
  EXPECT_TRUE(CatalogsMeetDeal({48, 8, 6}, 6));
  EXPECT_FALSE(CatalogsMeetDeal({48, 7, 6}, 6)) << "six role players play eight event cards";
  EXPECT_TRUE(CatalogsMeetDeal({48, 7, 6}, 5));
  // The check is given no difficulty, so it demands the six epidemic cards of the hardest game
  // even for a single role player.
  EXPECT_FALSE(CatalogsMeetDeal({48, 8, 5}, 1)) << "\"hard\" plays six epidemic cards";
  EXPECT_FALSE(CatalogsMeetDeal({1, 3, 6}, 1)) << "one city and three event cards cannot fill a hand of five";
}

TEST(PlayerDeckRules, TheDealUsesEveryCardInPlayOnceAndKeepsEpidemicsOutOfTheHands) {
  // Ten event cards are more than the eight that six role players use, so each deal has to leave
  // some out. Events take indices 48 to 57 and epidemics 58 to 63.
  const CatalogSizes sizes{48, 10, 6};
  for (int rolePlayers = 1; rolePlayers <= 6; ++rolePlayers) {
    for (int epidemics : {4, 5, 6}) {
      for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << rolePlayers << " role players, " << epidemics << " epidemics, seed " << seed);
        platform::Random random(seed);
        const int events = EventCardsInPlay(rolePlayers);
        const int handSize = StartingHandSize(rolePlayers);
        const RoomDeal deal = ShuffleAndDeal(sizes, epidemics, events, rolePlayers, random);
        EXPECT_EQ(static_cast<int>(deal.handCards.size()), rolePlayers * handSize);
        // Three role players with four epidemics: 48 + 5 - 3 * 3 + 4 = 48 cards stay in the deck.
        EXPECT_EQ(static_cast<int>(deal.deck.size()), 48 + events - rolePlayers * handSize + epidemics);
        for (int card : deal.handCards) EXPECT_FALSE(sizes.IsEpidemic(card)) << card;

        // The multiset keeps repeated cards and the set below folds them, so equal sizes mean that
        // no index appears twice across the deck and the hands.
        std::multiset<int> all(deal.deck.begin(), deal.deck.end());
        all.insert(deal.handCards.begin(), deal.handCards.end());
        EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), all.size()) << "a card dealt twice";
        for (int city = 0; city < 48; ++city) EXPECT_EQ(all.count(city), 1u) << "city card " << city;
        int eventCount = 0;
        for (int card : all) eventCount += sizes.IsEvent(card) ? 1 : 0;
        EXPECT_EQ(eventCount, events);
        // The first N epidemic cards of the catalog, in the deck only.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(all.count(58 + i), i < epidemics ? 1u : 0u) << "epidemic card " << i;
      }
    }
  }
}

// Hands are cut from the back of the list and read backwards. With hands of three, hand k starts
// at position 8 - 3k: hand 1 starts at position 5, which holds 15.
TEST(PlayerDeckRules, HandZeroTakesTheLastDealtCardsLastOneFirst) {
  const std::vector<int> handCards{10, 11, 12, 13, 14, 15, 16, 17, 18};
  EXPECT_EQ(CardsOfHand(handCards, 3, 0), (std::vector<int>{18, 17, 16}));
  EXPECT_EQ(CardsOfHand(handCards, 3, 1), (std::vector<int>{15, 14, 13}));
  EXPECT_EQ(CardsOfHand(handCards, 3, 2), (std::vector<int>{12, 11, 10}));
}

TEST(PlayerDeckRules, AnEpidemicPositionIsNeverNextToTheOneChosenJustBefore) {
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    platform::Random random(seed);
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) {
      // The deck grows by one card with each epidemic put in, so the range of valid positions
      // widens from 40 to 45.
      const int deckLength = 40 + i;
      const int pos = EpidemicPosition(positions, deckLength, random);
      ASSERT_GE(pos, 0);
      ASSERT_LT(pos, deckLength);
      // Only the latest position is compared. Position 7 after 6 or 8 would fail, while 7 after 20
      // passes even if an earlier epidemic was placed at 6.
      if (!positions.empty()) EXPECT_GT(std::abs(pos - positions.back()), 1) << "seed " << seed;
      positions.push_back(pos);
    }
  }
}

}  // namespace
}  // namespace wabah::cards
