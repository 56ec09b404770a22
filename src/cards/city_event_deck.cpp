/*
 * Builds, deals and draws from the player deck, with cards held as indices that CardAt turns back
 * into catalog entries. On the room master's peer Start calls CityEventDeckGameSet, which shuffles
 * once and sends the result as a run of actions; the RPC handlers rebuild deck and hands from that
 * run. The run's order matters: latch reset, clearing, setup, deck cards, hand cards, gives, latch
 * set. Deal handlers go through WhenStarted, which holds them until Start has looked up the
 * references they use. After the deal, DrawCard sends a request and RPC_DrawCard moves the top
 * card into a hand.
 */
#include "cards/city_event_deck.h"

#include <utility>

#include "audio/sound_manager.h"
#include "cards/city_event_card.h"
#include "cards/city_event_handler.h"
#include "flow/game_manager.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "players/entry_at.h"
#include "players/player_attributes.h"
#include "rooms/room_controller.h"

namespace wabah::cards {

CityEventDeck::CityEventDeck() {
  RegisterAction("RPC_StillNotGetTheDeck", &CityEventDeck::RPC_StillNotGetTheDeck);
  RegisterAction("RPC_ClearCityEventDeck", &CityEventDeck::RPC_ClearCityEventDeck);
  RegisterAction("RPC_SetupDeck", &CityEventDeck::RPC_SetupDeck);
  RegisterAction("RPC_DeckSync", &CityEventDeck::RPC_DeckSync);
  RegisterAction("RPC_PlayerCardSync", &CityEventDeck::RPC_PlayerCardSync);
  RegisterAction("RPC_GivePlayerCardSync", &CityEventDeck::RPC_GivePlayerCardSync);
  RegisterAction("RPC_AlreadyGetTheDeck", &CityEventDeck::RPC_AlreadyGetTheDeck);
  RegisterAction("RPC_CloseAllPanel", &CityEventDeck::RPC_CloseAllPanel);
  RegisterAction("RPC_DrawCard", &CityEventDeck::RPC_DrawCard);
}

CatalogSizes CityEventDeck::Sizes() const {
  return {static_cast<int>(deckList.size()), static_cast<int>(eventList.size()),
          static_cast<int>(pandemicList.size())};
}

// The three catalogs share one run of indices. With 48 cities and 5 events, index 50 is
// eventList[2] and index 54 is pandemicList[1]. The offsets depend on the catalog sizes, so
// resizing a catalog after the deal would make indices already in the deck name other cards.
const PlayerCardData* CityEventDeck::CardAt(int index) const {
  const CatalogSizes sizes = Sizes();
  if (sizes.IsCity(index)) return &deckList[static_cast<size_t>(index)];
  if (sizes.IsEvent(index)) return &eventList[static_cast<size_t>(index - sizes.cities)];
  if (sizes.IsEpidemic(index)) return &pandemicList[static_cast<size_t>(index - sizes.cities - sizes.events)];
  return nullptr;
}

// ---- start-up -----------------------------------------------------------------------------------

void CityEventDeck::Awake() { pv_ = GetComponent<net::NetIdentity>(); }

void CityEventDeck::Start() {
  if (!pv_) WriteLog("CityEventDeck: its object has no networked identity; it cannot send");
  if (!gm) gm = flow::GameManager::instance(GetApp());
  if (!pr) pr = rooms::RoomController::room(GetApp());
  if (!sm) sm = FindObjectOfType<audio::SoundManager>(platform::FindInactive::Include);
  if (!ceh) ceh = CityEventHandler::instance(GetApp());
  if (const flow::GameManager* manager = gm.Get(); manager && !manager->PlayerHand.empty()) {
    cardField = manager->PlayerHand.front();
    if (cardField) cardField->SetAsLastSibling();
  }
  pandemicPosition.clear();
  playerInRoomLocal = pr ? pr->playersInRoomUsedForStart : 0;

  // Deal steps that reached this peer before its scene had started run now, in their order.
  started_ = true;
  // The references above must be looked up first, because held steps such as RPC_SetupDeck read
  // gm. Moving the list out leaves heldDeal_ empty, so each step runs once.
  std::vector<std::function<void()>> held = std::move(heldDeal_);
  heldDeal_.clear();
  for (auto& step : held) step();

  // A page that rebuilds the table from the room's history (the facilitator's page reloaded) gets
  // the deal from there: dealing again would put a second deal into the history.
  const net::RoomClient* client = net::FindRoomClient(GetApp());
  if (IsRoomMaster() && client && !client->CatchingUp()) CityEventDeckGameSet();
}

bool CityEventDeck::IsRoomMaster() const {
  const rooms::RoomController* controller = pr.Get();
  return controller && controller->isRoomMaster;
}

// Tries the game manager's record first, then the one cached in patt, and searches the scene only
// when both are missing. The search includes inactive objects and skips destroyed ones; the result
// is null while no record is found.
players::PlayerAttributes* CityEventDeck::LocalRecord() {
  if (const flow::GameManager* manager = gm.Get(); manager && manager->patt) return manager->patt.Get();
  if (players::PlayerAttributes* record = patt.Get()) return record;
  for (auto* record : GetScene().FindObjectsOfType<players::PlayerAttributes>(platform::FindInactive::Include)) {
    if (record->pv && record->pv->IsMine() && !record->Object().IsDestroyed()) patt = record;
  }
  return patt.Get();
}

template <class... Args>
void CityEventDeck::Send(const std::string& name, Args... args) {
  net::RoomClient* client = net::FindRoomClient(GetApp());
  if (client && pv_) client->Send(*pv_, name, net::ActionTarget::AllViaServerBuffered, args...);
}

// Held steps keep their arrival order, which the deal relies on: a give that ran before its card
// was synced would find playerCardList empty.
void CityEventDeck::WhenStarted(std::function<void()> step) {
  if (started_) {
    step();
  } else {
    heldDeal_.push_back(std::move(step));
  }
}

// ---- the room build -----------------------------------------------------------------------------

void CityEventDeck::CityEventDeckGameSet() {
  const rooms::RoomController* controller = pr.Get();
  const std::string difficulty = controller ? controller->difficulty : std::string();
  WriteLog(difficulty);
  const int epidemics = EpidemicCardCount(difficulty);
  const int rolePlayers = playerInRoomLocal;
  const int eventsInPlay = EventCardsInPlay(rolePlayers);
  // The check comes before the first Send, so a deal that the catalogs cannot meet leaves every
  // peer's deck alone.
  if (rolePlayers < 1 || !CatalogsMeetDeal(Sizes(), rolePlayers)) {
    WriteLog("CityEventDeck: no deal for " + std::to_string(rolePlayers) + " role players from catalogs of " +
             std::to_string(Sizes().cities) + ", " + std::to_string(Sizes().events) + " and " +
             std::to_string(Sizes().epidemics) + " cards");
    return;
  }
  Send("RPC_StillNotGetTheDeck");
  Send("RPC_ClearCityEventDeck");
  Send("RPC_SetupDeck", epidemics, eventsInPlay, rolePlayers);

  const RoomDeal deal = ShuffleAndDeal(Sizes(), epidemics, eventsInPlay, rolePlayers, GetApp().GetRandom());
  const int handSize = StartingHandSize(rolePlayers);
  WriteLog("allplayercardstart " + std::to_string(rolePlayers * handSize));
  WriteLog("playerInGame " + std::to_string(rolePlayers));
  WriteLog(std::to_string(handSize));
  WriteLog("RPC");
  // RPC_DeckSync appends, so the last index sent is the top card.
  for (int card : deal.deck) Send("RPC_DeckSync", card);
  for (int card : deal.handCards) Send("RPC_PlayerCardSync", card);
  // One action per card, a whole hand at a time: 3 players with 2 cards each send 0, 0, 1, 1, 2,
  // 2. Gives take cards from the back of the waiting list, so hand 0 gets the last two of
  // handCards.
  for (int hand = 0; hand < rolePlayers; ++hand) {
    for (int i = 0; i < handSize; ++i) Send("RPC_GivePlayerCardSync", hand);
  }
  Send("RPC_AlreadyGetTheDeck");
}

// The latch is lowered only while the deck is empty. When the run arrives again with cards still
// in the deck, it stays up and the card and give steps return early.
void CityEventDeck::RPC_StillNotGetTheDeck() {
  WhenStarted([this] {
    if (deck.empty() && isAlreadyReceivingCityDeck) isAlreadyReceivingCityDeck = false;
  });
}

void CityEventDeck::RPC_ClearCityEventDeck() {
  WhenStarted([this] {
    // Runs after the latch step, so a dealt deck is left alone and a partial one is emptied before
    // cards are appended.
    if (!isAlreadyReceivingCityDeck) deck.clear();
  });
}

void CityEventDeck::RPC_SetupDeck(int32_t epidemic, int32_t eventCard, int32_t playerRoom) {
  WhenStarted([this, epidemic, eventCard, playerRoom] {
    const flow::GameManager* manager = gm.Get();
    const int seats = manager ? static_cast<int>(manager->PlayerHand.size()) : 0;
    // Refused when more hands are asked for than PlayerHand has containers, or when a count is
    // negative. Without a manager seats is 0, so every hand count is refused.
    if (playerRoom < 1 || playerRoom > seats || epidemic < 0 || eventCard < 0) {
      WriteLog("RPC_SetupDeck ignored: " + std::to_string(playerRoom) + " hands, " + std::to_string(eventCard) +
               " event cards, " + std::to_string(epidemic) + " epidemic cards");
      return;
    }
    if (flow::GameManager* hands = gm.Get()) hands->ChooseQuantity(playerRoom);
    eventSum = eventCard;
    pandemicSum = epidemic;
  });
}

void CityEventDeck::RPC_DeckSync(int32_t cardIndex) {
  WhenStarted([this, cardIndex] {
    if (isAlreadyReceivingCityDeck) return;
    if (!CardAt(cardIndex)) {
      WriteLog("RPC_DeckSync ignored: card index " + std::to_string(cardIndex) + " is outside the catalogs of " +
               std::to_string(Sizes().Total()) + " cards");
      return;
    }
    deck.push_back(cardIndex);
  });
}

void CityEventDeck::RPC_PlayerCardSync(int32_t cardIndex) {
  WhenStarted([this, cardIndex] {
    if (isAlreadyReceivingCityDeck) return;
    const CatalogSizes sizes = Sizes();
    // Epidemic cards are refused here, since starting hands hold only city and event cards;
    // RPC_DeckSync takes all three kinds.
    if (!sizes.IsCity(cardIndex) && !sizes.IsEvent(cardIndex)) {
      WriteLog("RPC_PlayerCardSync ignored: card index " + std::to_string(cardIndex) +
               " is no city or event card");
      return;
    }
    playerCardList.push_back(cardIndex);
  });
}

void CityEventDeck::RPC_GivePlayerCardSync(int32_t playerIndex) {
  WhenStarted([this, playerIndex] {
    if (isAlreadyReceivingCityDeck) return;
    if (playerCardList.empty()) {
      WriteLog("RPC_GivePlayerCardSync ignored: no dealt card is waiting for hand " + std::to_string(playerIndex));
      return;
    }
    // The hand is checked before the card is popped, so a refused give leaves the card waiting for
    // the next one.
    platform::SceneObject* hand = HandInPlay(playerIndex, "RPC_GivePlayerCardSync");
    if (!hand) return;
    const int card = playerCardList.back();
    playerCardList.pop_back();
    AddCopy(*hand, card);
    WriteLog("Kartu Diberikan ke Player" + std::to_string(playerIndex));
  });
}

void CityEventDeck::RPC_AlreadyGetTheDeck() {
  // Must be the last step of the run; raised earlier, the latch would make the remaining card
  // steps return without effect.
  WhenStarted([this] { isAlreadyReceivingCityDeck = true; });
}

void CityEventDeck::CloseAllPanel() { Send("RPC_CloseAllPanel"); }

void CityEventDeck::RPC_CloseAllPanel() {
  for (platform::SceneObject* panel : panelsToClose) {
    if (panel) panel->SetActive(false);
  }
}

// ---- play ---------------------------------------------------------------------------------------

platform::SceneObject* CityEventDeck::HandInPlay(int hand, const std::string& action) {
  // The hand is compared with playerSum as well as the container list, because PlayerHand can hold
  // more containers than there are players.
  const flow::GameManager* manager = gm.Get();
  platform::SceneObject* container =
      manager && hand < manager->playerSum ? players::PointerAt(manager->PlayerHand, hand) : nullptr;
  if (!container) {
    WriteLog(action + " ignored: hand " + std::to_string(hand) + " is not in play");
  }
  return container;
}

CityEventCard* CityEventDeck::AddCopy(platform::SceneObject& container, int index) {
  const PlayerCardData* card = CardAt(index);
  if (!card) return nullptr;
  CityEventCard* copy = nullptr;
  // Both ways of making the object lead to the same assignments below, so a makeCard that fills no
  // fields still gives a complete copy. The tag set there is what IsEpidemic tests.
  if (makeCard) {
    copy = &makeCard(container, *card, index);
  } else {
    platform::SceneObject& object = GetScene().CreateObject(card->name, &container);
    copy = &object.AddComponent<CityEventCard>();
  }
  copy->name = card->name;
  copy->descriptionCard = card->descriptionCard;
  copy->cardSprite = card->cardSprite;
  copy->cardIndex = index;
  copy->Object().SetTag(card->tag);
  copy->Object().SetLocalPosition({0, 0, 0});
  return copy;
}

void CityEventDeck::DrawCard() {
  players::PlayerAttributes* record = LocalRecord();
  if (!record) {
    WriteLog("DrawCard: this peer has no pawn yet");
    return;
  }
  const int n = record->numberInRoom;
  record->ShowMyDeck(n);
  WriteLog(std::to_string(n));
  // The room master never draws: its tap only turns its view to the hand of its own number.
  if (deck.empty() || IsRoomMaster()) return;
  // No card is taken here: a draw ordered earlier may empty the deck first, so RPC_DrawCard tests
  // again and does the pop.
  Send("RPC_DrawCard", n);
}

void CityEventDeck::RPC_DrawCard(int32_t numberInRoom) {
  platform::SceneObject* hand = HandInPlay(numberInRoom, "RPC_DrawCard");
  if (!hand) return;
  if (deck.empty()) {
    WriteLog("RPC_DrawCard ignored: the player deck is empty");
    return;
  }
  // Both refusals come before the pop, so a refused draw costs no card.
  const int card = deck.back();
  deck.pop_back();
  AddCopy(*hand, card);
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->drawCard);
}

void CityEventDeck::DrawCardOffline(int playerActive) {
  const flow::GameManager* manager = gm.Get();
  platform::SceneObject* hand = manager ? players::PointerAt(manager->PlayerHand, playerActive) : nullptr;
  if (!hand || deck.empty()) return;
  const int card = deck.back();
  deck.pop_back();
  AddCopy(*hand, card);
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->drawCard);
  if (players::PlayerAttributes* record = LocalRecord()) record->ShowMyDeck(playerActive);
}

void CityEventDeck::EndTurn() {
  flow::GameManager* manager = gm.Get();
  if (!manager) return;
  // The old container is hidden before cardField is replaced, as this method has no other pointer
  // to it afterwards.
  if (cardField) cardField->SetActive(false);
  cardField = manager->GiveCurrentHand();
  if (cardField) cardField->SetActive(true);
  currentPlayerOn = cardField;
}

void CityEventDeck::SetCurrentPlayerOn(platform::SceneObject* player) {
  if (const CityEventHandler* handler = ceh.Get()) {
    for (platform::SceneObject* container : handler->players) {
      if (container) container->SetActive(false);
    }
  }
  if (player) player->SetActive(true);
  currentPlayerOn = player;
}

void CityEventDeck::showOnlyPlayer(int AdeckActive) {
  if (players::PlayerAttributes* record = LocalRecord()) record->ShowMyDeck(AdeckActive);
}

// ---- the local deck build -----------------------------------------------------------------------

void CityEventDeck::InstantiateDeck() {
  // The catalogs stay as they are, so that player card indices keep naming the same cards; the
  // event cards chosen join a pool of indices instead.
  const CatalogSizes sizes = Sizes();
  platform::Random& random = GetApp().GetRandom();
  std::vector<int> pool;
  for (int i = 0; i < sizes.cities; ++i) pool.push_back(i);
  std::vector<int> events;
  for (int i = 0; i < sizes.events; ++i) events.push_back(sizes.cities + i);
  // Each chosen event is erased from the list, so none is picked twice, and an eventSum above the
  // catalog size stops when the list is empty.
  for (int i = 0; i < eventSum && !events.empty(); ++i) {
    const int at = random.Below(static_cast<int>(events.size()));
    pool.push_back(events[static_cast<size_t>(at)]);
    events.erase(events.begin() + at);
  }
  deck.clear();
  while (!pool.empty()) {
    const int at = random.Below(static_cast<int>(pool.size()));
    deck.push_back(pool[static_cast<size_t>(at)]);
    pool.erase(pool.begin() + at);
  }

  const flow::GameManager* manager = gm.Get();
  if (manager) {
    const int handSize = StartingHandSize(manager->playerSum);
    // Deals in rounds, one card to each container per pass, until the hand size is reached or the
    // deck runs out.
    for (int pass = 0; pass < handSize; ++pass) {
      for (platform::SceneObject* hand : manager->PlayerHand) {
        if (!hand || deck.empty()) continue;
        AddCopy(*hand, deck.back());
        deck.pop_back();
      }
    }
  }
  // Epidemics go in after dealing, so the hands dealt above get none. With 10 cards left and pos
  // 3, the epidemic takes entry 3 and the card from there becomes entry 10, the new top. Other
  // entries do not shift, so the positions already in pandemicPosition still point at their
  // epidemics for the next choice.
  for (int i = 0; i < pandemicSum && i < sizes.epidemics && !deck.empty(); ++i) {
    const int pos = EpidemicPosition(pandemicPosition, static_cast<int>(deck.size()), random);
    pandemicPosition.push_back(pos);
    const int displaced = deck[static_cast<size_t>(pos)];
    deck[static_cast<size_t>(pos)] = sizes.cities + sizes.events + i;
    deck.push_back(displaced);
  }
}

}  // namespace wabah::cards
