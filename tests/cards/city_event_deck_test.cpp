// The player deck's start-up: what reaches it before its first frame.

#include "cards/city_event_deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/scene.h"
#include "platform/scene_object.h"

namespace wabah::cards {
namespace {

TEST(CityEventDeckStartUp, DealStepsThatArriveBeforeTheDeckHasStartedAreAppliedInOrderAtItsStart) {
  platform::App app{5};
  auto& deck = app.GetScene().CreateObject("CityEventDeck").AddComponent<CityEventDeck>();
  for (int i = 0; i < 4; ++i) deck.deckList.push_back({"city" + std::to_string(i), "", "", ""});
  // No frame has run yet, so these calls can only be held. The list checked below stays empty
  // until Frame(0) starts the component, which then works through them in the order they came.
  deck.RPC_StillNotGetTheDeck();
  deck.RPC_ClearCityEventDeck();
  deck.RPC_DeckSync(2);
  deck.RPC_DeckSync(0);
  deck.RPC_AlreadyGetTheDeck();
  // This follows the step that sets the latch, so at the start card 3 is dropped and the deck is
  // {2, 0} rather than {2, 0, 3}.
  deck.RPC_DeckSync(3);
  EXPECT_TRUE(deck.deck.empty()) << "applied before the deck had started";
  app.Frame(0);
  EXPECT_EQ(deck.deck, (std::vector<int>{2, 0})) << "the step after the latch is ignored, the others kept in order";
  EXPECT_TRUE(deck.isAlreadyReceivingCityDeck);
}

TEST(CityEventDeckLocalBuild, EpidemicCardsGoInSpacedOutAndNoDisplacedCardIsLost) {
  // The layout rules have to hold for twenty differently seeded apps, not just for one lucky
  // order.
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    platform::App app{seed};
    auto& deck = app.GetScene().CreateObject("CityEventDeck").AddComponent<CityEventDeck>();
    // Card indices run through the three catalogs in turn: cities 0 to 19, events 20 to 24,
    // epidemics 25 to 30. The four epidemic cards in use are therefore 25 to 28.
    for (int i = 0; i < 20; ++i) deck.deckList.push_back({"city" + std::to_string(i), "", "", ""});
    for (int i = 0; i < 5; ++i) deck.eventList.push_back({"event" + std::to_string(i), "", "", ""});
    for (int i = 0; i < 6; ++i) deck.pandemicList.push_back({"epidemic" + std::to_string(i), "", "", "Epidemic"});
    app.Frame(0);
    deck.SetEventSum(3);
    deck.SetPandemic(4);
    deck.InstantiateDeck();

    // No hands in this scene: the city cards, three event cards and four epidemic cards.
    ASSERT_EQ(deck.deck.size(), 27u);
    ASSERT_EQ(deck.pandemicPosition.size(), 4u);
    const CatalogSizes sizes = deck.Sizes();
    EXPECT_EQ(std::count_if(deck.deck.begin(), deck.deck.end(), [&](int i) { return sizes.IsEpidemic(i); }), 4);
    EXPECT_EQ(std::count_if(deck.deck.begin(), deck.deck.end(), [&](int i) { return sizes.IsEvent(i); }), 3);
    for (size_t i = 1; i < deck.pandemicPosition.size(); ++i) {
      EXPECT_GT(std::abs(deck.pandemicPosition[i] - deck.pandemicPosition[i - 1]), 1);
    }
    // The last epidemic card stands where it was put; every card it and the others displaced is
    // still in the deck, once.
    EXPECT_EQ(deck.deck[static_cast<size_t>(deck.pandemicPosition.back())], 25 + 3);
    // The total is 31 but the deck holds 27, so two events and epidemics 29 and 30 are absent.
    // Those may have no copy, while cities and the four epidemics in use need exactly one.
    for (int card = 0; card < sizes.Total(); ++card) {
      const auto copies = std::count(deck.deck.begin(), deck.deck.end(), card);
      if (sizes.IsCity(card) || (sizes.IsEpidemic(card) && card < 25 + 4)) EXPECT_EQ(copies, 1) << card;
      EXPECT_LE(copies, 1) << card;
    }
  }
}

}  // namespace
}  // namespace wabah::cards
