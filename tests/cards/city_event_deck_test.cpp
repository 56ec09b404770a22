// The player deck's start-up: what reaches it before its first frame.

#include "cards/city_event_deck.h"

#include <gtest/gtest.h>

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
  deck.RPC_StillNotGetTheDeck();
  deck.RPC_ClearCityEventDeck();
  deck.RPC_DeckSync(2);
  deck.RPC_DeckSync(0);
  deck.RPC_AlreadyGetTheDeck();
  deck.RPC_DeckSync(3);
  EXPECT_TRUE(deck.deck.empty()) << "applied before the deck had started";
  app.Frame(0);
  EXPECT_EQ(deck.deck, (std::vector<int>{2, 0})) << "the step after the latch is ignored, the others kept in order";
  EXPECT_TRUE(deck.isAlreadyReceivingCityDeck);
}

}  // namespace
}  // namespace wabah::cards
