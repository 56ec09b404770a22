/*
 * Shows an opened city event card in a panel and turns the player's choice, discard or gift, into
 * a networked action. ShowAction remembers the card in currentChoosingCard; Discard and GivePlayer
 * read it, close the panel and send the card's name with container numbers. No card moves until
 * the action comes back from the room, when RPC_DiscardCard or RPC_GivePlayer looks the name up in
 * the source container and reparents the match. Awake must have found the networked identity, or
 * nothing is sent.
 */
#include "cards/city_event_handler.h"

#include "audio/sound_manager.h"
#include "cards/city_event_card.h"
#include "cards/infection_decks_handler.h"
#include "flow/game_manager.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "players/entry_at.h"
#include "players/player_attributes.h"

namespace wabah::cards {

CityEventHandler* CityEventHandler::instance(platform::App& app) { return app.GetStatics().Get<CityEventHandler>(); }

CityEventHandler::CityEventHandler() {
  // These names must equal the strings Discard and GivePlayer hand to Send, since a room action is
  // found by its name.
  RegisterAction("RPC_DiscardCard", &CityEventHandler::RPC_DiscardCard);
  RegisterAction("RPC_GivePlayer", &CityEventHandler::RPC_GivePlayer);
}

void CityEventHandler::Awake() {
  CityEventHandler* older = instance(GetApp());
  // The first handler to wake keeps the static reference. A later one returns before Set, so it
  // does not replace the older one, and its pv_ stays null.
  if (older && older != this) {
    WriteLog("CityEventHandler: the scene has one already; this one removes itself");
    Object().Destroy();
    return;
  }
  GetApp().GetStatics().Set(this);
  pv_ = GetComponent<net::NetIdentity>();
}

void CityEventHandler::Start() {
  currentChoosingCard = nullptr;
  if (!pv_) WriteLog("CityEventHandler: its object has no networked identity; it cannot send");
  if (!gm) gm = flow::GameManager::instance(GetApp());
  if (!sm) sm = FindObjectOfType<audio::SoundManager>(platform::FindInactive::Include);
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
  if (!infectionDeck) infectionDeck = FindObjectOfType<InfectionDecksHandler>(platform::FindInactive::Include);
}

void CityEventHandler::Update(float /*dt*/) {
  if (GetApp().GetInput().GetPointerDown(platform::PointerButton::Secondary)) currentChoosingCard = nullptr;
}

std::vector<CityEventCard*> CityEventHandler::CardsIn(const platform::SceneObject* container) const {
  // The cards go into a vector of their own, so the RPC methods can reparent them inside the loop
  // without disturbing what they iterate over.
  std::vector<CityEventCard*> cards;
  if (!container) return cards;
  for (platform::SceneObject* child : container->Children()) {
    if (child->IsDestroyed()) continue;
    if (CityEventCard* card = child->GetComponent<CityEventCard>()) cards.push_back(card);
  }
  return cards;
}

// ---- the card panel -----------------------------------------------------------------------------

void CityEventHandler::ShowAction(CityEventCard& card) {
  if (gd) {
    gd->isPanelOpen = true;
    gd->canClick = false;
  }
  currentChoosingCard = &card;
  if (cardImage) cardImage->SetPicture(card.cardSprite);
  if (cardName) cardName->SetText(card.name);
  if (cardDesc) cardDesc->SetText(card.descriptionCard);
  if (cardPanel) cardPanel->SetActive(true);
}

void CityEventHandler::_OnCloseCardPanel() {
  if (gd) {
    gd->isPanelOpen = false;
    gd->canClick = true;
  }
  if (cardPanel) cardPanel->SetActive(false);
}

void CityEventHandler::EraseCurrentCard() { currentChoosingCard = nullptr; }

int CityEventHandler::HandOnShow() {
  // With no game manager or player record this falls back to 0, which is the number of the first
  // hand and not an error value.
  const flow::GameManager* manager = gm.Get();
  const players::PlayerAttributes* record = manager ? manager->patt.Get() : nullptr;
  return record ? record->deckActive : 0;
}

void CityEventHandler::Send(const std::string& name, int32_t a, const std::string& text) {
  // Without a room client or an identity the action is dropped silently. AllViaServerBuffered also
  // reaches the sender, so the local table changes by the same path as the other peers' tables.
  net::RoomClient* client = net::FindRoomClient(GetApp());
  if (client && pv_) client->Send(*pv_, name, net::ActionTarget::AllViaServerBuffered, a, text);
}

void CityEventHandler::Send(const std::string& name, int32_t a, int32_t b, const std::string& text) {
  net::RoomClient* client = net::FindRoomClient(GetApp());
  if (client && pv_) client->Send(*pv_, name, net::ActionTarget::AllViaServerBuffered, a, b, text);
}

void CityEventHandler::Discard() {
  const CityEventCard* card = currentChoosingCard.Get();
  if (!card) {
    WriteLog("Discard: no card is open");
    return;
  }
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->discardCard);
  const std::string name = card->name;
  _OnCloseCardPanel();
  Send("RPC_DiscardCard", HandOnShow(), name);
}

void CityEventHandler::GivePlayer(int playerReceiver) {
  const CityEventCard* card = currentChoosingCard.Get();
  if (!card) {
    WriteLog("GivePlayer: no card is open");
    return;
  }
  // The source depends on what is visible: with the discard pile panel on show, a gift to player 2
  // goes out as (2, 6, name); with it hidden and hand 1 on show, as (2, 1, name).
  const bool fromDiscardPile = discardPilePanel && discardPilePanel->IsActiveInHierarchy();
  const int source = fromDiscardPile ? kDiscardPile : HandOnShow();
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->discardCard);
  const std::string name = card->name;
  _OnCloseCardPanel();
  Send("RPC_GivePlayer", playerReceiver, source, name);
}

// ---- room-wide actions --------------------------------------------------------------------------

platform::SceneObject* CityEventHandler::ContainerInPlay(int number, bool discardPileToo, const std::string& action) {
  const flow::GameManager* manager = gm.Get();
  platform::SceneObject* container = nullptr;
  // The discard pile number is handled first, so 6 never reaches the players lookup. Hand numbers
  // stop below playerSum: with 4 players, 4 and 5 give null and a log line even if players holds
  // containers for them.
  if (number == kDiscardPile) {
    if (discardPileToo) container = discardContent;
  } else if (manager && number < manager->playerSum) {
    container = players::PointerAt(players, number);
  }
  if (!container) WriteLog(action + " ignored: " + std::to_string(number) + " names no hand in play");
  return container;
}

void CityEventHandler::RPC_DiscardCard(int32_t player, const std::string& currentCardName) {
  platform::SceneObject* hand = ContainerInPlay(player, false, "RPC_DiscardCard");
  if (!hand || !discardContent) return;
  int moved = 0;
  int epidemics = 0;
  for (CityEventCard* card : CardsIn(hand)) {
    if (card->name != currentCardName) continue;
    card->Object().SetParent(discardContent);
    // First place keeps the newest discard at the front, which is where CurrentEventCard::Update
    // looks for its picture.
    card->Object().SetAsFirstSibling();
    ++moved;
    if (card->IsEpidemic()) ++epidemics;
  }
  if (moved == 0) {
    WriteLog("RPC_DiscardCard: hand " + std::to_string(player) + " holds no card " + currentCardName);
    return;
  }
  // The epidemic steps run once for the room, from the room's master peer. Their own actions are
  // in the table history already, so a page rebuilding the table must not run them again.
  const net::RoomClient* client = net::FindRoomClient(GetApp());
  if (epidemics == 0 || !client || !client->IsMasterClient() || client->IsReplaying()) return;
  InfectionDecksHandler* infection = infectionDeck.Get();
  if (!infection) {
    WriteLog("RPC_DiscardCard: an epidemic card, but the scene has no infection deck");
    return;
  }
  // DrawUnder goes first because its card must be in the infection discard pile when Reshuffle's
  // picks are applied, so that it returns to the deck with the rest.
  for (int i = 0; i < epidemics; ++i) {
    infection->DrawUnder();
    infection->Reshuffle();
  }
}

void CityEventHandler::RPC_GivePlayer(int32_t player, int32_t playerSender, const std::string& currentCardId) {
  // Both ends are resolved before a card moves. The receiver must be a hand, while the sender may
  // also be the discard pile.
  platform::SceneObject* to = ContainerInPlay(player, false, "RPC_GivePlayer");
  platform::SceneObject* from = ContainerInPlay(playerSender, true, "RPC_GivePlayer");
  if (!to || !from) return;
  int moved = 0;
  for (CityEventCard* card : CardsIn(from)) {
    if (card->name != currentCardId) continue;
    card->Object().SetParent(to);
    card->Object().SetAsLastSibling();
    ++moved;
  }
  if (moved == 0) {
    WriteLog("RPC_GivePlayer: container " + std::to_string(playerSender) + " holds no card " + currentCardId);
  }
}

}  // namespace wabah::cards
