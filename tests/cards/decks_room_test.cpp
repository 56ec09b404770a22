// Both decks through the real menu and game scenes with a facilitator and three role players:
// the deal, draws, discards, gifts, the epidemic steps, the infection setup and draws, players
// acting at the same moment, bad actions from the network, and a page that rebuilds its table.
// Every peer's table text must match the others' byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "board/city_attribute.h"
#include "board/city_change_panel.h"
#include "cards/city_event_card.h"
#include "cards/city_event_deck.h"
#include "cards/city_event_handler.h"
#include "cards/infection_decks_handler.h"
#include "flow/game_manager.h"
#include "flow/game_table.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/pointer_dispatcher.h"
#include "platform/sprite.h"
#include "platform/text.h"
#include "players/player_all.h"
#include "players/player_attributes.h"
#include "rooms/menu_room_fixture.h"

namespace wabah::cards {
namespace {

using roomtest::Peer;

// "easy" with three role players: 4 epidemic cards, 5 event cards, hands of 3, and
// 48 + 5 − 9 + 4 cards left in the deck.
constexpr int kHandSize = 3;
// The same number as kInfectionCards only because the sum above happens to come to 48. The two
// decks are separate, so a change to one count must not be carried over to the other.
constexpr int kDeckAfterDeal = 48;
constexpr int kInfectionCards = 48;
constexpr const char* kCitrasKey = "citra-kept-seat-key-0002";

// The static helpers read one peer's own scene, so a test can compare what each page believes; the
// others also drive the shared harness. Requests travel only while the harness runs, which is why
// the tests call Settle after an action and before looking at another page.
class DecksTest : public roomtest::MenuRoomTest {
 public:
  // The race table's functions hold the fixture as a plain DecksTest&, so they need a public way
  // to the harness.
  harness::RoomHarness& Harness() { return harness; }

  // Ana (the facilitator), Budi, Citra and Dewi (turn indices 0, 1 and 2), Play pressed. Citra's
  // page keeps its seat, so that it can come back on a fresh page.
  std::vector<Peer*> StartedGame(const std::vector<int>& infectionOrder = {}, bool pressPlay = true) {
    auto peers = WaitingRoom({"Ana", "Budi"});
    // The key and the storage apply to the next page added, so they are set just before Citra's
    // and cleared straight after. Left in place, they would give Dewi's page the same seat
    // identity.
    nextUserKey = kCitrasKey;
    nextSeatStorage = citrasTab;
    Peer& citra = AddPlayer("Citra");
    nextUserKey.clear();
    nextSeatStorage.reset();
    JoinRoom(citra, "Citra", "R");
    peers.push_back(&citra);
    Peer& dewi = AddPlayer("Dewi");
    JoinRoom(dewi, "Dewi", "R");
    peers.push_back(&dewi);
    // The order has to be on the facilitator's controller before StartButton is pressed, because
    // the setup uses it from there. An empty argument leaves the controller's own order alone.
    if (!infectionOrder.empty()) roomtest::Controller(*peers[0]).sortedInfectedCity = infectionOrder;
    roomtest::Press(*peers[0], "StartButton");
    harness.Settle();
    // Passing false stops the game after the infection setup but before play begins, so a test can
    // look at the board before the start of play highlights the cities.
    if (pressPlay) {
      roomtest::Press(*peers[0], "EndSetupButton");
      harness.Settle();
    }
    for (Peer* peer : peers) EXPECT_TRUE(InGameScene(*peer)) << peer->Name();
    return peers;
  }

  static CityEventDeck& Deck(Peer& peer) { return *peer.App().GetScene().FindObjectOfType<CityEventDeck>(); }
  static CityEventHandler& Handler(Peer& peer) { return *CityEventHandler::instance(peer.App()); }
  static InfectionDecksHandler& Infection(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<InfectionDecksHandler>();
  }
  static flow::GameManager& Manager(Peer& peer) { return *flow::GameManager::instance(peer.App()); }
  static players::PlayerAll& Roster(Peer& peer) { return *peer.App().GetScene().FindObjectOfType<players::PlayerAll>(); }
  static board::CityChangePanel& Panel(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<board::CityChangePanel>();
  }
  static audio::SoundManager& Sound(Peer& peer) {
    return *peer.App().GetScene().FindObjectOfType<audio::SoundManager>();
  }
  // A page without a table yields this marker text instead of an empty optional, so it compares
  // unequal to a page that has one.
  static std::string TableOf(Peer& peer) { return flow::GameTableJson(peer.App()).value_or("<no table>"); }

  // `hand` is a turn index, not a seat in the peers list: Budi is peers[1] and owns hand 0. Cards
  // come in hand order with the newest last, and an index past the hands in play throws from at().
  static std::vector<CityEventCard*> Hand(Peer& peer, int hand) {
    return Handler(peer).CardsIn(Manager(peer).PlayerHand.at(static_cast<size_t>(hand)));
  }
  static std::vector<std::string> HandNames(Peer& peer, int hand) {
    std::vector<std::string> names;
    for (const CityEventCard* card : Hand(peer, hand)) names.push_back(card->name);
    return names;
  }
  static std::vector<std::string> DiscardNames(Peer& peer) {
    std::vector<std::string> names;
    for (const CityEventCard* card : Handler(peer).CardsIn(Handler(peer).discardContent)) names.push_back(card->name);
    return names;
  }
  // The top of the player deck is the back of the vector. The name has to be read before a draw,
  // since the draw removes that entry.
  static const std::string& TopName(Peer& peer) { return Deck(peer).CardAt(Deck(peer).deck.back())->name; }

  // Counts since the peer's last ClearSounds. Each page has its own history, so one action in the
  // room should count once on each page and not add up across them.
  static int PlayedOn(Peer& peer, const std::string& clip) {
    const auto& history = peer.App().GetEffectsPlayer().History();
    return static_cast<int>(std::count_if(history.begin(), history.end(),
                                          [&](const platform::AudioEvent& e) { return e.clip == clip; }));
  }
  void ClearSounds() {
    for (Peer* peer : harness.Peers()) peer->App().GetEffectsPlayer().ClearHistory();
  }

  void ExpectOneTable(const std::vector<Peer*>& peers) {
    const std::string reference = TableOf(*peers[0]);
    for (Peer* peer : peers) EXPECT_EQ(TableOf(*peer), reference) << peer->Name() << " holds another table";
  }

  // The card named `name` of the hand on show on `peer`, opened on the card panel.
  static void Open(Peer& peer, const std::string& name) {
    // The search covers the hand on show, which need not be the peer's own. To act on somebody
    // else's hand, call showOnlyPlayer first. The Discard or GivePlayer that follows acts on the
    // card opened here.
    const int shown = Manager(peer).patt->deckActive;
    for (CityEventCard* card : Hand(peer, shown)) {
      if (card->name == name) {
        Handler(peer).ShowAction(*card);
        return;
      }
    }
    ADD_FAILURE() << peer.Name() << "'s hand " << shown << " holds no " << name;
  }

  // `peer` draws until its own hand holds an epidemic card; its name.
  std::string DrawUntilEpidemic(Peer& peer) {
    // This is the peer's own hand, whatever hand is on show. The hand is looked at before each
    // draw, so an epidemic card already held is returned without drawing. With four epidemic cards
    // among 48, the first turns up by the 45th draw at the latest, within the loop's bound.
    const int hand = Manager(peer).patt->numberInRoom;
    for (int draws = 0; draws < kDeckAfterDeal; ++draws) {
      for (const CityEventCard* card : Hand(peer, hand)) {
        if (card->IsEpidemic()) return card->name;
      }
      Deck(peer).DrawCard();
      harness.Settle();
    }
    ADD_FAILURE() << "no epidemic card came";
    return {};
  }

  // Two peers act at once: each one's request is held until both are made.
  void AtOnce(Peer& first, const std::function<void()>& firstAct, Peer& second, const std::function<void()>& secondAct) {
    // Both requests are formed from the same table, because neither page has heard of the other's
    // action yet. The first peer's request is released first, which makes it the earlier of the
    // two; the single Settle comes after both so that neither result arrives in between.
    harness.HoldOutbound(first);
    harness.HoldOutbound(second);
    firstAct();
    secondAct();
    harness.ReleaseOutbound(first);
    harness.ReleaseOutbound(second);
    harness.Settle();
  }

  // Citra's tab is reloaded: the page takes its seat back and rebuilds the table from the room.
  Peer& FreshPage(std::vector<Peer*>& peers) {
    // The room has to notice the departure before the seat is claimed again, hence the Settle
    // between the drop and the new page. The new page joins through its kept key and storage
    // alone, with no JoinRoom.
    harness.Drop(*peers[2]);
    harness.Settle();
    nextUserKey = kCitrasKey;
    nextSeatStorage = citrasTab;
    Peer& page = harness.AddPeer("Citra on a new page");
    nextUserKey.clear();
    nextSeatStorage.reset();
    harness.Settle();
    EXPECT_TRUE(InGameScene(page));
    // The old Peer has been dropped, so its entry in the caller's list is replaced. Later
    // comparisons over the list then include the rebuilt page instead of the one that left.
    peers[2] = &page;
    return page;
  }

  // A quick tap on board object `name`, with the camera looking at it.
  static void Tap(Peer& peer, const std::string& name) {
    platform::SceneObject* object = peer.App().GetScene().Find(name);
    ASSERT_NE(object, nullptr) << name;
    platform::Camera* camera = peer.App().GetPointer().MainCamera();
    ASSERT_NE(camera, nullptr);
    const platform::Vector3 at = object->Position();
    // Only x and y follow the object; the camera keeps its own depth.
    camera->SetPosition({at.x, at.y, camera->Position().z});
    // The camera keeps to its bounds as the frame runs: the point is taken from where it stays.
    peer.App().Frame(0);
    const platform::Vector2 screen = camera->WorldToScreen(at);
    platform::Input& input = peer.App().GetInput();
    // Press and release happen at the same point, each followed by its own frame, so the page
    // handles them one after the other and sees no drag.
    input.PointerMove(screen);
    input.PointerDown(screen);
    peer.App().Frame(0);
    input.PointerUp(screen);
    peer.App().Frame(0);
  }

  // Shared ownership lets the stored seat outlive the dropped page: the first page writes into it
  // and the fresh page is handed the same object. It starts empty, so Citra's first page has no
  // seat to take back.
  std::shared_ptr<std::optional<std::string>> citrasTab = std::make_shared<std::optional<std::string>>();
};

TEST_F(DecksTest, TheDealGivesEveryPeerTheSameDeckAndThreeHandsOfThreeWithoutEpidemics) {
  auto peers = StartedGame();
  ExpectOneTable(peers);
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    const CityEventDeck& deck = Deck(*peer);
    EXPECT_TRUE(deck.isAlreadyReceivingCityDeck);
    EXPECT_EQ(deck.deck.size(), static_cast<size_t>(kDeckAfterDeal));
    EXPECT_EQ(std::count_if(deck.deck.begin(), deck.deck.end(), [&](int i) { return deck.Sizes().IsEpidemic(i); }), 4);
    ASSERT_EQ(Manager(*peer).PlayerHand.size(), 3u) << "the surplus hands are dropped";
    EXPECT_FALSE(roomtest::IsShown(*peer, "Hand3"));
    for (int hand = 0; hand < 3; ++hand) {
      EXPECT_EQ(Hand(*peer, hand).size(), static_cast<size_t>(kHandSize)) << "hand " << hand;
      for (const CityEventCard* card : Hand(*peer, hand)) EXPECT_FALSE(card->IsEpidemic()) << card->name;
    }
    // One give control per role player on the card panel.
    for (int k = 0; k < 6; ++k) {
      // The panel has six give controls but there are three hands, so controls 0 to 2 are active
      // and 3 to 5 are not.
      EXPECT_EQ(Handler(*peer).cardPanel->FindChild("GiveToButton" + std::to_string(k))->IsActive(), k < 3) << k;
    }
  }
  // Each role player's page shows its own hand.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Manager(*peers[k]).patt->deckActive, k - 1) << peers[k]->Name();
}

// The city's count of cubes of its own colour.
int& OwnColour(board::CityAttribute& city) {
  // The result is a reference, so a test can set the count as well as read it. A colour other than
  // the three named here counts as blue.
  if (city.cityColor == "Black") return city.blackCube;
  if (city.cityColor == "Yellow") return city.yellowCube;
  if (city.cityColor == "Red") return city.redCube;
  return city.blueCube;
}

// A hand-made deal, handed to one peer's handlers in the order the room build sends it.
void DeliverDeal(CityEventDeck& deck, const std::vector<int>& deckCards, const std::vector<int>& handCards) {
  // The handlers are called directly on one page, so the other peers hear nothing of this deal and
  // their tables stay as they were. The latch step comes first because the steps after it are
  // ignored while the latch is closed.
  deck.RPC_StillNotGetTheDeck();
  deck.RPC_ClearCityEventDeck();
  deck.RPC_SetupDeck(4, 5, 3);
  for (int card : deckCards) deck.RPC_DeckSync(card);
  for (int card : handCards) deck.RPC_PlayerCardSync(card);
  // Each call hands out one waiting card, and three calls for each of three hands use up nine.
  // That matches the nine hand cards passed in, so none is left waiting at the end.
  for (int hand = 0; hand < 3; ++hand) {
    for (int i = 0; i < kHandSize; ++i) deck.RPC_GivePlayerCardSync(hand);
  }
  deck.RPC_AlreadyGetTheDeck();
}

TEST_F(DecksTest, TheLatchKeepsADeckAgainstASecondDealAndAnEmptyDeckTakesANewOne) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  const std::vector<int> handCards{10, 11, 12, 13, 14, 15, 16, 17, 18};
  const struct {
    const char* what;
    bool emptyDeckFirst;
  } cases[] = {{"the kept deal again", false}, {"a new deal to an empty deck", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CityEventDeck& deck = Deck(budi);
    // Emptying the deck is what lets RPC_StillNotGetTheDeck open the latch. In the first case the
    // deck still holds cards, so the same sequence of calls changes neither the deck nor the
    // hands.
    if (c.emptyDeckFirst) deck.deck.clear();
    std::vector<std::vector<std::string>> handsBefore;
    for (int hand = 0; hand < 3; ++hand) handsBefore.push_back(HandNames(budi, hand));
    const std::vector<int> deckBefore = deck.deck;

    DeliverDeal(deck, {0, 1, 2}, handCards);

    EXPECT_TRUE(deck.isAlreadyReceivingCityDeck);
    if (!c.emptyDeckFirst) {
      EXPECT_EQ(deck.deck, deckBefore);
      for (int hand = 0; hand < 3; ++hand) EXPECT_EQ(HandNames(budi, hand), handsBefore[hand]);
      continue;
    }
    EXPECT_EQ(deck.deck, (std::vector<int>{0, 1, 2}));
    for (int hand = 0; hand < 3; ++hand) {
      // A new deal replaces the deck but adds to the hands: each one keeps the three cards it had
      // and gets three more after them, six in all.
      std::vector<std::string> expected = handsBefore[hand];
      for (int card : CardsOfHand(handCards, kHandSize, hand)) expected.push_back(deck.CardAt(card)->name);
      EXPECT_EQ(HandNames(budi, hand), expected) << "hand " << hand;
    }
    EXPECT_TRUE(deck.playerCardList.empty());
  }
}

TEST_F(DecksTest, ADrawByTurnIndexTwoLandsInHandTwoOnEveryPeerAndTheMastersTapDrawsNothing) {
  auto peers = StartedGame();
  Peer& ana = *peers[0];
  Peer& dewi = *peers[3];
  ASSERT_EQ(Manager(dewi).patt->numberInRoom, 2);
  const std::string top = TopName(ana);
  // The deal and the setup make sounds of their own; clearing them here makes the count of one
  // below belong to this draw.
  ClearSounds();
  Tap(dewi, "PlayerDeck");
  harness.Settle();
  ExpectOneTable(peers);
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    ASSERT_EQ(Hand(*peer, 2).size(), static_cast<size_t>(kHandSize + 1));
    EXPECT_EQ(Hand(*peer, 2).back()->name, top);
    EXPECT_EQ(Deck(*peer).deck.size(), static_cast<size_t>(kDeckAfterDeal - 1));
    EXPECT_EQ(PlayedOn(*peer, Sound(*peer).drawCard), 1);
  }

  // The facilitator's tap turns its view to the hand of its own number and sends nothing.
  const std::string before = TableOf(ana);
  // Showing hand 2 first makes the tap visible: the view has to change from 2 to 0. Had it been at
  // 0 already, the check could not tell a handled tap from a missed one.
  Deck(ana).showOnlyPlayer(2);
  Tap(ana, "PlayerDeck");
  harness.Settle();
  EXPECT_EQ(Manager(ana).patt->deckActive, 0);
  for (Peer* peer : peers) EXPECT_EQ(TableOf(*peer), before) << peer->Name();
}

TEST_F(DecksTest, TheLastCardEmptiesTheDeckAndFurtherTapsSendNothing) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  for (int i = 0; i < kDeckAfterDeal; ++i) {
    Deck(budi).DrawCard();
    harness.Settle();
  }
  for (Peer* peer : peers) {
    EXPECT_TRUE(Deck(*peer).deck.empty()) << peer->Name();
    EXPECT_EQ(Hand(*peer, 0).size(), static_cast<size_t>(kHandSize + kDeckAfterDeal)) << peer->Name();
  }
  // The table alone would not show whether a request went out, because a draw from an empty deck
  // changes nothing. The missing log entry shows that the page held the draw back itself.
  Deck(budi).DrawCard();
  harness.Settle();
  ExpectOneTable(peers);
  for (Peer* peer : peers) {
    EXPECT_TRUE(roomtest::LogLinesWith(*peer, "the player deck is empty").empty()) << "a draw was sent";
  }
}

TEST_F(DecksTest, AnEpidemicFromAnyHandRunsTheEpidemicStepsOnceWithTheSameDeckEverywhere) {
  auto peers = StartedGame();
  Peer& ana = *peers[0];
  Peer& budi = *peers[1];
  Peer& citra = *peers[2];
  // The first epidemic puts the nine setup cards and the bottom card back on top.
  Open(budi, DrawUntilEpidemic(budi));
  // The setup left nine cards in the pile and 39 in the deck. The epidemic moves the bottom card
  // to the pile and then the ten cards back on top, so the deck is at 48 again.
  Handler(budi).Discard();
  harness.Settle();
  ExpectOneTable(peers);
  ASSERT_TRUE(Infection(ana).DiscardPile.empty());
  ASSERT_EQ(Infection(ana).Deck.size(), static_cast<size_t>(kInfectionCards));

  // Five infection draws, then an epidemic from Citra's hand while the facilitator shows another.
  for (int i = 0; i < 5; ++i) {
    // The draws go round the role players: Budi, Citra, Dewi, Budi, Citra.
    Infection(*peers[1 + i % 3]).DrawCard();
    harness.Settle();
  }
  ASSERT_EQ(Infection(ana).DiscardPile.size(), 5u);
  // What has to end up on top is recorded before the epidemic changes it: the five cards of the
  // pile and the bottom card, which is the front of the deck vector.
  std::vector<int> expectedTop = Infection(ana).DiscardPile;
  expectedTop.push_back(Infection(ana).Deck.front());
  // The facilitator looks at Dewi's hand while the epidemic comes from Citra's, so the steps must
  // not depend on which hand its page has on show.
  Deck(ana).showOnlyPlayer(2);
  const std::string epidemic = DrawUntilEpidemic(citra);
  ClearSounds();
  Open(citra, epidemic);
  Handler(citra).Discard();
  harness.Settle();

  ExpectOneTable(peers);
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    EXPECT_EQ(PlayedOn(*peer, Sound(*peer).shuffleCard), 6) << "one shuffle action per card, once in the room";
    EXPECT_TRUE(Infection(*peer).DiscardPile.empty());
    const std::vector<int>& deck = Infection(*peer).Deck;
    ASSERT_EQ(deck.size(), static_cast<size_t>(kInfectionCards));
    // The six cards return in a shuffled order, so they are compared as a set; only their place at
    // the end of the vector, the top, is fixed. The peers' shared order is covered by the table
    // comparison.
    const std::set<int> top(deck.end() - 6, deck.end());
    EXPECT_EQ(top, std::set<int>(expectedTop.begin(), expectedTop.end()));
    EXPECT_EQ(DiscardNames(*peer).front(), epidemic);
  }
  // One more draw confirms that the peers also agree on which card comes next from the rebuilt
  // deck.
  Infection(budi).DrawCard();
  harness.Settle();
  ExpectOneTable(peers);
}

TEST_F(DecksTest, TheInfectionSetupPlacesTheFirstNineInfectionsFromTheRoomsOrder) {
  std::vector<int> order;
  for (int i = 0; i < kInfectionCards; ++i) order.push_back(i);
  auto peers = StartedGame(order, false);
  ExpectOneTable(peers);
  for (Peer* peer : peers) {
    SCOPED_TRACE(peer->Name());
    const auto& cities = Panel(*peer).allCity;
    // The top card is the last of the order: cities 47, 46, … 39 in draw order.
    for (int k = 0; k < 9; ++k) {
      // Integer division gives the cube counts: k from 0 to 2 gives 3 cubes, 3 to 5 gives 2, and 6
      // to 8 gives 1.
      EXPECT_EQ(OwnColour(*cities[47 - k]), 3 - k / 3) << cities[47 - k]->cityName;
    }
    // City 38 is the tenth card from the top, so the setup must stop just short of it.
    EXPECT_EQ(OwnColour(*cities[38]), 0);
    auto line = [&](int first) {
      return cities[first]->cityName + ", " + cities[first - 1]->cityName + ", " + cities[first - 2]->cityName + ".";
    };
    EXPECT_EQ(Infection(*peer).allInfectedCityTMP[0]->GetText(), line(47));
    EXPECT_EQ(Infection(*peer).allInfectedCityTMP[1]->GetText(), line(44));
    EXPECT_EQ(Infection(*peer).allInfectedCityTMP[2]->GetText(), line(41));
    const InfectionDecksHandler& infection = Infection(*peer);
    ASSERT_EQ(infection.DiscardPile.size(), 9u);
    EXPECT_EQ(infection.DiscardPile.front(), 47);
    EXPECT_EQ(infection.DiscardPile.back(), 39);
    EXPECT_EQ(infection.Deck.size(), static_cast<size_t>(kInfectionCards - 9));
    EXPECT_EQ(infection.currentCard, 39) << "the ninth card lies face up";
    // Every cube on the board came from the supply of its colour.
    const players::PlayerAll& roster = Roster(*peer);
    int black = 0, yellow = 0, red = 0, blue = 0;
    for (const board::CityAttribute* city : cities) {
      black += city->blackCube;
      yellow += city->yellowCube;
      red += city->redCube;
      blue += city->blueCube;
    }
    // Three cities each with 3, 2 and 1 cubes make 9 + 6 + 3 = 18. Checking the sum as well as
    // each supply shows that the cubes on the board and those taken away agree.
    EXPECT_EQ(black + yellow + red + blue, 18);
    EXPECT_EQ(roster.amountBlackCube, 24 - black);
    EXPECT_EQ(roster.amountYellowCube, 24 - yellow);
    EXPECT_EQ(roster.amountRedCube, 24 - red);
    EXPECT_EQ(roster.amountBlueCube, 24 - blue);
    EXPECT_EQ(roomtest::TextOf(*peer, "BlackSupplyText"), std::to_string(24 - black));
  }

  // The message opens from the cards' drawer and its control highlights the nine cities; on the
  // other pages the start of play does.
  Peer& budi = *peers[1];
  // Play has not been pressed yet, so a highlight on Budi's page can only come from closing the
  // message. Citra's page, where nobody closed it, has to stay dark until then.
  roomtest::Press(budi, "HandDrawerButton");
  roomtest::Press(budi, "OpenInfectedCityButton");
  ASSERT_TRUE(roomtest::IsShown(budi, "InfectedCityPanel"));
  roomtest::Press(budi, "InfectedCityCloseButton");
  EXPECT_FALSE(roomtest::IsShown(budi, "InfectedCityPanel"));
  EXPECT_TRUE(Panel(budi).allCity[47]->glow->IsActive());
  EXPECT_FALSE(Panel(*peers[2]).allCity[47]->glow->IsActive());
  roomtest::Press(*peers[0], "EndSetupButton");
  harness.Settle();
  for (Peer* peer : peers) {
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(Panel(*peer).allCity[47 - k]->glow->IsActive()) << peer->Name();
    EXPECT_FALSE(Panel(*peer).allCity[38]->glow->IsActive()) << peer->Name();
  }

  // The facilitator's variant of the setup, after everybody's own, changes nothing.
  const std::string before = TableOf(budi);
  Infection(*peers[0]).Master_RandomInfectionCard(kInfectionCards);
  harness.Settle();
  for (Peer* peer : peers) EXPECT_EQ(TableOf(*peer), before) << peer->Name();

  // Cubes are set, not added: a city with 5 cubes drawn first ends with 3.
  InfectionDecksHandler& infection = Infection(budi);
  // The ninth setup card was 39, so 38 is now on top of the deck and is the first card a further
  // setup would take.
  board::CityAttribute& next = *Panel(budi).allCity[38];
  OwnColour(next) = 5;
  // Opening the latch by hand lets the setup run a second time on this page. Its first card gets 3
  // cubes, so the preset 5 becomes 3; adding would have given 8.
  infection.isAlreadyReceivingInfectedDeck = false;
  infection.Player_GetCityAttributeSetup();
  EXPECT_EQ(OwnColour(next), 3);
}

TEST_F(DecksTest, ACardGivenFromTheDiscardPileViewBecomesTheLastCardOfTheReceivingHand) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  Peer& citra = *peers[2];
  const std::string card = HandNames(budi, 0).front();
  Open(budi, card);
  Handler(budi).Discard();
  harness.Settle();
  for (Peer* peer : peers) {
    EXPECT_EQ(DiscardNames(*peer), std::vector<std::string>{card}) << peer->Name();
    // The board's top of the pile shows it, with the pile's panel closed.
    peer->App().Frame(0);
    const platform::SceneObject* top = peer->App().GetScene().Find("PlayerDiscardTop");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetComponent<platform::Sprite>()->Picture(),
              Handler(*peer).CardsIn(Handler(*peer).discardContent).front()->cardSprite);
  }

  Tap(citra, "PlayerDiscardTop");
  ASSERT_TRUE(roomtest::IsShown(citra, "PlayerDiscardPanel"));
  // Open searches hands only, so a card lying in the discard pile is opened through the handler
  // directly.
  Handler(citra).ShowAction(*Handler(citra).CardsIn(Handler(citra).discardContent).front());
  // Citra acts, the card was Budi's and hand 2 is Dewi's, so the gift depends neither on the
  // acting player's own hand nor on the card's earlier owner.
  roomtest::Press(citra, "GiveToButton2");
  harness.Settle();
  ExpectOneTable(peers);
  for (Peer* peer : peers) {
    EXPECT_TRUE(DiscardNames(*peer).empty()) << peer->Name();
    EXPECT_EQ(HandNames(*peer, 2).back(), card) << peer->Name();
    // The emptied pile shows no card on the board, not the one given away.
    peer->App().Frame(0);
    EXPECT_FALSE(peer->App().GetScene().Find("PlayerDiscardTop")->GetComponent<platform::Sprite>()->Enabled())
        << peer->Name();
  }
}

TEST_F(DecksTest, ActionsNamingWhatIsNotThereAreIgnoredWithOneLineEach) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  const std::string before = TableOf(budi);
  net::RoomClient& room = budi.Room();
  // Finds the network identity on the component's object, so that a case can send a raw request
  // under its name. This goes past the checks a page makes before sending, and leaves the
  // receiving handlers to refuse it.
  auto viewOf = [&](auto& component) -> net::NetIdentity& { return *component.Object().template GetComponent<net::NetIdentity>(); };
  // This target reaches all pages, the sender's included, so the log entry is expected once on
  // each of them.
  const auto target = net::ActionTarget::AllViaServerBuffered;
  const struct {
    const char* what;
    std::function<void()> send;
    const char* line;
  } cases[] = {
      {"a draw into a hand not in play", [&] { room.Send(viewOf(Deck(budi)), "RPC_DrawCard", target, 3); },
       "RPC_DrawCard ignored: hand 3 is not in play"},
      {"a draw into a negative hand", [&] { room.Send(viewOf(Deck(budi)), "RPC_DrawCard", target, -1); },
       "RPC_DrawCard ignored: hand -1 is not in play"},
      {"a discard from a seat with no hand", [&] { room.Send(viewOf(Handler(budi)), "RPC_DiscardCard", target, 7, std::string("Jakarta")); },
       "RPC_DiscardCard ignored: 7 names no hand in play"},
      {"a gift from nowhere", [&] { room.Send(viewOf(Handler(budi)), "RPC_GivePlayer", target, 0, 9, std::string("Jakarta")); },
       "RPC_GivePlayer ignored: 9 names no hand in play"},
      {"a shuffle past the discard pile",
       [&] { room.Send(viewOf(Infection(budi)), "RPC_ShuffleCard", target, 99); },
       "RPC_ShuffleCard ignored: place 99 is not in a discard pile of 9 cards"},
      {"a second infection order",
       [&] { room.Send(viewOf(Infection(budi)), "RPC_InfectionOrder", target, std::string("0,1,2")); },
       "RPC_InfectionOrder ignored: the infection deck is set up already"},
  };
  // A refused action leaves the table as it was, so one reference text taken before the loop
  // serves all the cases in turn.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.send();
    harness.Settle();
    for (Peer* peer : peers) {
      EXPECT_EQ(roomtest::LogLinesWith(*peer, c.line).size(), 1u) << peer->Name();
      EXPECT_EQ(TableOf(*peer), before) << peer->Name();
    }
  }
  // A deal that opens the latch of an empty deck and then names cards that are not there.
  CityEventDeck& deck = Deck(budi);
  // These calls touch Budi's page alone. The deck is cleared first because a deck that still holds
  // cards would keep its latch closed, and the steps would be dropped before their card index was
  // checked.
  deck.deck.clear();
  deck.RPC_StillNotGetTheDeck();
  deck.RPC_DeckSync(64);
  deck.RPC_PlayerCardSync(60);
  // Card 60 was refused one step earlier and so never joined the waiting cards. This step
  // therefore finds none and is refused as well.
  deck.RPC_GivePlayerCardSync(0);
  EXPECT_TRUE(deck.deck.empty());
  EXPECT_EQ(roomtest::LogLinesWith(budi, "RPC_DeckSync ignored: card index 64 is outside the catalogs").size(), 1u);
  EXPECT_EQ(roomtest::LogLinesWith(budi, "RPC_PlayerCardSync ignored: card index 60 is no city or event card").size(), 1u);
  EXPECT_EQ(roomtest::LogLinesWith(budi, "RPC_GivePlayerCardSync ignored: no dealt card is waiting").size(), 1u);
}

TEST_F(DecksTest, TheFacilitatorsReloadedPageHoldsTheSameDecksAndDealsNoSecondTime) {
  // Ana's tab keeps its seat like Citra's.
  auto anasTab = std::make_shared<std::optional<std::string>>();
  nextUserKey = "ana-kept-seat-key-0003";
  nextSeatStorage = anasTab;
  Peer& ana = AddPlayer("Ana");
  nextUserKey.clear();
  nextSeatStorage.reset();
  CreateRoom(ana, "Ana", "R");
  std::vector<Peer*> peers{&ana};
  for (const char* name : {"Budi", "Citra"}) {
    Peer& peer = AddPlayer(name);
    JoinRoom(peer, name, "R");
    peers.push_back(&peer);
  }
  roomtest::Press(ana, "StartButton");
  harness.Settle();
  roomtest::Press(ana, "EndSetupButton");
  harness.Settle();
  // One draw from each deck moves the table on from the deal. A returning page that dealt again,
  // or missed a later action, would then show a different text.
  Deck(*peers[1]).DrawCard();
  Infection(*peers[2]).DrawCard();
  harness.Settle();
  // The reference comes from Budi, who stays connected throughout, so it does not depend on the
  // page being replaced.
  const std::string table = TableOf(*peers[1]);

  harness.Drop(ana);
  harness.Settle();
  nextUserKey = "ana-kept-seat-key-0003";
  nextSeatStorage = anasTab;
  Peer& page = harness.AddPeer("Ana on a new page");
  nextUserKey.clear();
  nextSeatStorage.reset();
  harness.Settle();
  peers[0] = &page;
  ASSERT_TRUE(InGameScene(page));
  // The returned page is the facilitator again, the role that deals. The matching tables below
  // therefore show that it rebuilt the game instead of dealing anew.
  EXPECT_TRUE(roomtest::Controller(page).isRoomMaster);
  for (Peer* peer : peers) EXPECT_EQ(TableOf(*peer), table) << peer->Name();
}

TEST_F(DecksTest, TheInfectionDiscardViewAndTheLargeCardFollowThePile) {
  auto peers = StartedGame();
  Peer& budi = *peers[1];
  InfectionDecksHandler& infection = Infection(budi);
  auto copies = [&] {
    // Copies taken away are gone at the end of the frame.
    budi.App().Frame(0);
    std::vector<std::string> names;
    for (platform::SceneObject* copy : infection.discardContent->Children()) {
      if (!copy->IsDestroyed()) names.push_back(copy->Name());
    }
    return names;
  };
  // Builds the names the view should show from the pile itself, in pile order, so comparing the
  // two checks both the contents and the order.
  auto pile = [&] {
    std::vector<std::string> names;
    for (int card : infection.DiscardPile) names.push_back("InfectionCard:" + infection.Cards[card].name);
    return names;
  };
  roomtest::Press(budi, "HandDrawerButton");
  roomtest::Press(budi, "OpenInfectionDiscardButton");
  ASSERT_TRUE(roomtest::IsShown(budi, "InfectionDiscardPanel"));
  EXPECT_EQ(copies(), pile()) << "the nine setup cards, oldest first";
  const std::vector<platform::SceneObject*> first = infection.discardContent->Children();
  infection.ShowDiscardPile();
  // The comparison is by pointer, not by name: copies that were destroyed and made again would
  // carry the same names but fail here.
  EXPECT_EQ(infection.discardContent->Children(), first) << "opened again with no draw: the same copies";

  // A draw shows the card large on every page; pressing it hides it; the view gains the card.
  infection.DrawCard();
  harness.Settle();
  for (Peer* peer : peers) EXPECT_TRUE(roomtest::IsShown(*peer, "InfectionShowCard")) << peer->Name();
  roomtest::Press(budi, "InfectionShowCard");
  EXPECT_FALSE(roomtest::IsShown(budi, "InfectionShowCard"));
  infection.ShowDiscardPile();
  EXPECT_EQ(copies(), pile());
  // Nine setup cards and the one just drawn.
  EXPECT_EQ(copies().size(), 10u);

  // After an epidemic's reshuffle the view is empty; the next draw shows exactly that card.
  Open(budi, DrawUntilEpidemic(budi));
  Handler(budi).Discard();
  harness.Settle();
  infection.ShowDiscardPile();
  EXPECT_TRUE(copies().empty());
  infection.DrawCard();
  harness.Settle();
  infection.ShowDiscardPile();
  EXPECT_EQ(copies(), pile());
  // The reshuffle emptied the pile, so a view that only added new cards to its old copies would
  // show more than this one.
  EXPECT_EQ(copies().size(), 1u);
  EXPECT_TRUE(roomtest::IsShown(budi, "InfectionShowCard")) << "the next draw shows the large card again";
}

// Players acting at the same moment, then Citra's page reloaded.
struct Race {
  const char* what;
  // Gets the fixture and the peers of a started game, and has to leave the harness settled,
  // because the tables are compared as soon as it returns.
  std::function<void(DecksTest&, std::vector<Peer*>&)> run;
};

class DeckRaceTest : public DecksTest, public ::testing::WithParamInterface<int> {
 public:
  static const std::vector<Race>& Races() {
    static const std::vector<Race> races = {
        {"two players drawing at once",
         [](DecksTest& t, std::vector<Peer*>& p) {
           t.AtOnce(*p[1], [&] { Deck(*p[1]).DrawCard(); }, *p[2], [&] { Deck(*p[2]).DrawCard(); });
         }},
        {"an infection draw sent during an epidemic",
         [](DecksTest& t, std::vector<Peer*>& p) {
           Open(*p[1], t.DrawUntilEpidemic(*p[1]));
           // The facilitator's epidemic steps leave after Citra's draw has reached the room.
           t.Harness().HoldOutbound(*p[0]);
           Handler(*p[1]).Discard();
           // The discard has to reach the facilitator before Citra draws, so that its epidemic
           // steps are already made and waiting. The later Settle takes the draw round the room,
           // and only then are the held steps released.
           t.Harness().Settle();
           Infection(*p[2]).DrawCard();
           t.Harness().Settle();
           t.Harness().ReleaseOutbound(*p[0]);
           t.Harness().Settle();
         }},
        {"two infection draws at once",
         [](DecksTest& t, std::vector<Peer*>& p) {
           t.AtOnce(*p[3], [&] { Infection(*p[3]).DrawCard(); }, *p[0], [&] { Infection(*p[0]).DrawCard(); });
         }},
        {"two discards of one card",
         [](DecksTest& t, std::vector<Peer*>& p) {
           // Dewi's page shows Budi's hand and opens the same card.
           Deck(*p[3]).showOnlyPlayer(0);
           const std::string card = HandNames(*p[1], 0).front();
           Open(*p[1], card);
           Open(*p[3], card);
           t.AtOnce(*p[1], [&] { Handler(*p[1]).Discard(); }, *p[3], [&] { Handler(*p[3]).Discard(); });
           // Whichever request comes second finds the card gone from the hand, so the pile holds
           // one copy and not two.
           EXPECT_EQ(DiscardNames(*p[0]), std::vector<std::string>{card});
         }},
        {"a gift against a discard of the same card",
         [](DecksTest& t, std::vector<Peer*>& p) {
           Deck(*p[2]).showOnlyPlayer(0);
           const std::string card = HandNames(*p[1], 0).back();
           Open(*p[1], card);
           Open(*p[2], card);
           // The gift to hand 1 is released ahead of the discard. Where the card ends up is not
           // checked here; what counts is that all the peers agree.
           t.AtOnce(*p[2], [&] { Handler(*p[2]).GivePlayer(1); }, *p[1], [&] { Handler(*p[1]).Discard(); });
         }},
    };
    return races;
  }
};

TEST_P(DeckRaceTest, EveryPeerEndsWithOneTableAndAFreshPageRebuildsIt) {
  const Race& race = Races().at(static_cast<size_t>(GetParam()));
  SCOPED_TRACE(race.what);
  auto peers = StartedGame();
  race.run(*this, peers);
  ExpectOneTable(peers);
  // Taken before the reload, so the fresh page is measured against what the room agreed on and not
  // against itself.
  const std::string table = TableOf(*peers[0]);
  Peer& page = FreshPage(peers);
  EXPECT_EQ(TableOf(page), table) << "the fresh page";
  ExpectOneTable(peers);
  // The game goes on from the rebuilt table.
  Deck(page).DrawCard();
  // Citra's new page acts with both decks. If it had rebuilt a deck in another order or lost its
  // hand number, these draws would set its table apart from the others.
  Infection(page).DrawCard();
  harness.Settle();
  ExpectOneTable(peers);
}

// The parameter is an index into Races(), which has five entries. A race added there runs only if
// this range grows with it, and a range that is too long makes at() throw.
INSTANTIATE_TEST_SUITE_P(EachRace, DeckRaceTest, ::testing::Range(0, 5));

}  // namespace
}  // namespace wabah::cards
