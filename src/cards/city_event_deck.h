#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cards/card_data.h"
#include "cards/player_deck_rules.h"
#include "flow/player_deck_link.h"
#include "platform/component.h"
#include "rooms/component_ref.h"

namespace wabah::platform {
class SceneObject;
}  // namespace wabah::platform

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::rooms {
class RoomController;
}  // namespace wabah::rooms

namespace wabah::players {
class PlayerAttributes;
}  // namespace wabah::players

namespace wabah::flow {
class GameManager;
}  // namespace wabah::flow

namespace wabah::audio {
class SoundManager;
}  // namespace wabah::audio

namespace wabah::cards {

class CityEventCard;
class CityEventHandler;

// The player deck: its three catalogs (city, event and epidemic cards), the deck itself and the
// hands it deals and draws into.
//
// The room master's peer builds the room's deck as the game scene starts (the difficulty gives
// the epidemic cards, the number of role players the event cards and the hand size) and sends
// the whole deal as an ordered run of table changes: every peer, the sender included, builds the
// same deck and the same starting hands from it when the room hands the run back, and a fresh
// page gets it again from the room's table history. A per-peer latch makes a second delivery of
// the deal change nothing. Draws go through the room's order too, so two players drawing at the
// same moment get the same cards on every peer.
//
// Cards are named on the wire by their player card index (CatalogSizes). `deck` holds such
// indices, its last entry the top card; hands hold card copies (CityEventCard objects) made by
// `makeCard`, which the scene builder sets so that a card shows its picture, name and text.
class CityEventDeck : public platform::Component, public flow::PlayerDeckLink {
 public:
  // The defeat check's count: the cards still to be drawn.
  int CardsLeftToDraw() const override { return static_cast<int>(deck.size()); }

  // Makes the copy of catalog card `card` (player card index `index`) as the last child of
  // `container`, with a CityEventCard on it.
  using CardMaker = std::function<CityEventCard&(platform::SceneObject& container, const PlayerCardData& card,
                                                 int index)>;

  CityEventDeck();

  // ---- catalogs and deck ----
  std::vector<PlayerCardData> deckList;
  std::vector<PlayerCardData> eventList;
  std::vector<PlayerCardData> pandemicList;
  // The player deck as player card indices, bottom first: the last entry is the next card drawn.
  std::vector<int> deck;
  // Cards of the deal waiting to be given to a hand, as player card indices.
  std::vector<int> playerCardList;
  // The deck latch: this peer holds a dealt deck, and further deal actions change nothing.
  bool isAlreadyReceivingCityDeck = false;
  // V and N as the deal gave them; the local deck build uses them.
  int eventSum = 0;
  int pandemicSum = 0;
  // Epidemic positions chosen so far by the local deck build.
  std::vector<int> pandemicPosition;
  // playersInRoomUsedForStart of the room controller: R on the room master's peer.
  int playerInRoomLocal = 0;

  // ---- interface ----
  // The hand container on show after the last hand rotation, and the one last put on show.
  platform::SceneObject* cardField = nullptr;
  platform::SceneObject* currentPlayerOn = nullptr;
  // Panels the room's "close all panels" hides.
  std::vector<platform::SceneObject*> panelsToClose;
  CardMaker makeCard;

  // ---- references (looked up before the first frame unless set) ----
  rooms::ComponentRef<flow::GameManager> gm;
  rooms::ComponentRef<rooms::RoomController> pr;
  rooms::ComponentRef<audio::SoundManager> sm;
  rooms::ComponentRef<CityEventHandler> ceh;
  // The local pawn record; found when needed.
  rooms::ComponentRef<players::PlayerAttributes> patt;

  CatalogSizes Sizes() const;
  // The catalog card named by player card index `index`, or null outside the catalogs.
  const PlayerCardData* CardAt(int index) const;

  // ---- operations ----
  // The room build, on the room master's peer: works out the counts and sends the deal.
  void CityEventDeckGameSet();
  // The tap on the player deck: shows the local player's hand and draws a card into it.
  void DrawCard();
  // Draws into hand `playerActive` on this peer only.
  void DrawCardOffline(int playerActive);
  // Hand rotation on this peer: shows the hand of the next turn.
  void EndTurn();
  void SetCurrentPlayerOn(platform::SceneObject* player);
  void showOnlyPlayer(int AdeckActive);
  // The single-device deck build: sends nothing and replaces this peer's deck and hands.
  void InstantiateDeck();
  void SetPandemic(int Sum) { pandemicSum = Sum; }
  void SetEventSum(int Sum) { eventSum = Sum; }
  // Closes the board's panels on every peer.
  void CloseAllPanel();

  // ---- room-wide actions ----
  void RPC_StillNotGetTheDeck();
  void RPC_ClearCityEventDeck();
  void RPC_SetupDeck(int32_t epidemic, int32_t eventCard, int32_t playerRoom);
  void RPC_DeckSync(int32_t cardIndex);
  void RPC_PlayerCardSync(int32_t cardIndex);
  void RPC_GivePlayerCardSync(int32_t playerIndex);
  void RPC_AlreadyGetTheDeck();
  void RPC_CloseAllPanel();
  void RPC_DrawCard(int32_t numberInRoom);

 protected:
  void Awake() override;
  void Start() override;

 private:
  template <class... Args>
  void Send(const std::string& name, Args... args);
  // Runs a deal step now, or once this peer's deck exists if the scene has not started yet.
  void WhenStarted(std::function<void()> step);
  // Hand container `hand` when it is one of the hands in play, else null with a log line.
  platform::SceneObject* HandInPlay(int hand, const std::string& action);
  players::PlayerAttributes* LocalRecord();
  bool IsRoomMaster() const;
  CityEventCard* AddCopy(platform::SceneObject& container, int index);

  net::NetIdentity* pv_ = nullptr;
  bool started_ = false;
  std::vector<std::function<void()>> heldDeal_;
};

}  // namespace wabah::cards
