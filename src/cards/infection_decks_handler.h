#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cards/card_data.h"
#include "platform/component.h"
#include "rooms/component_ref.h"

namespace wabah::platform {
class Image;
class SceneObject;
class Sprite;
class Text;
}  // namespace wabah::platform

namespace wabah::rooms {
class RoomController;
}  // namespace wabah::rooms

namespace wabah::board {
class CityAttribute;
class CityChangePanel;
}  // namespace wabah::board

namespace wabah::players {
class PlayerAll;
}  // namespace wabah::players

namespace wabah::audio {
class SoundManager;
}  // namespace wabah::audio

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::cards {

// The infection deck, its discard pile and the face-up card.
//
// Every peer builds the deck from the room's shared infection order as the game scene starts,
// places the first nine infections (3, 3, 3, 2, 2, 2, 1, 1, 1 cubes, set rather than added) on
// the cities of the top nine cards, writes the three-line message naming them and moves the nine
// cards to the discard pile; the order is shared and each step deterministic, so all peers reach
// the same board without sending anything. A latch makes the same setup sent by the room master
// (Master_RandomInfectionCard) change nothing once a peer has done its own.
//
// In play, draws from the top and from the bottom and the reshuffle of an epidemic are table
// changes in the room's order: the reshuffling peer chooses the order and moves its own cards
// when its actions come back, like everybody else, so a draw that lands in the middle of an
// epidemic is applied to the same deck on every peer. Cards are infection card indices into
// `Cards`; the last entry of `Deck` is its top, the first of `DiscardPile` its oldest card.
class InfectionDecksHandler : public platform::Component {
 public:
  static constexpr int kFirstInfections = 9;
  // Makes the discard pile view's copy of card `card` as the last child of `container`.
  using CardMaker = std::function<platform::SceneObject&(platform::SceneObject& container,
                                                         const InfectionCardData& card, int index)>;

  InfectionDecksHandler();

  std::vector<int> Deck;
  std::vector<InfectionCardData> Cards;
  std::vector<int> DiscardPile;
  // The large view of the last drawn card, and the face-up card on the board.
  platform::Image* infectionShowCard = nullptr;
  platform::Sprite* currentCardSprite = nullptr;
  // The city's name on the large view.
  platform::Text* infectionShowName = nullptr;
  // The index of the face-up card; −1 before the first draw.
  int currentCard = -1;
  bool isAlreadyInfectedFirstCity = false;
  // Its length is the number of cards the deck takes from the room's order; the room master's
  // variant of the setup shuffles its entries.
  std::vector<int> sortedCity;
  std::array<board::CityAttribute*, kFirstInfections> firstCityInfected{};
  std::array<platform::Text*, 3> allInfectedCityTMP{};
  // The infection latch: the setup is done on this peer.
  bool isAlreadyReceivingInfectedDeck = false;
  // The infected-cities message, hidden until asked for; its close control calls GlowUp.
  platform::SceneObject* infectedCityPanel = nullptr;
  // The discard pile view: the cards whose copies it shows, and its container.
  std::vector<int> currentShowingDiscardPile;
  platform::SceneObject* discardContent = nullptr;
  CardMaker makeCard;

  rooms::ComponentRef<board::CityChangePanel> ccp;
  rooms::ComponentRef<players::PlayerAll> pa;
  rooms::ComponentRef<rooms::RoomController> pr;
  rooms::ComponentRef<audio::SoundManager> sm;
  input::GestureDetector* gd = nullptr;

  // ---- setup ----
  void Player_RandomInfectionCard(int sortCity);
  // The setup from `order` (infection card indices): the deck, the first nine infections, the
  // nine setup draws. Done once; the facilitator's variant below can replace it.
  void SetUp(const std::vector<int>& order);
  void Player_GetCityAttributeSetup();
  void First9Infection();
  // Highlights the nine first-infected cities and gives the board its taps back.
  void GlowUp();
  void Master_RandomInfectionCard(int sortCity);
  void GetCityAttributeSetup();

  // ---- play ----
  void DrawCard();
  void DrawUnder();
  void Reshuffle();
  void ShowDiscardPile();

  // ---- room-wide actions ----
  void RPC_StillNotGetTheInfectionDeck();
  void RPC_ClearInfectionDeck();
  void RPC_RandomDeckInfection(int32_t cardIdxAdd);
  void RPC_FirstCity(int32_t i, int32_t j);
  void RPC_BlackCubes(int32_t amountCube, int32_t cityId);
  void RPC_YellowCubes(int32_t amountCube, int32_t cityId);
  void RPC_RedCubes(int32_t amountCube, int32_t cityId);
  void RPC_BlueCubes(int32_t amountCube, int32_t cityId);
  void RPC_CityMessage();
  void RPC_IsAlreadyReceivingInfectedDeck();
  // The room's infection order, sent by the facilitator's peer as the game scene starts: each
  // peer sets its deck up from it when it arrives, a page rebuilding its table included.
  void RPC_InfectionOrder(const std::string& order);
  void RPC_DrawCard();
  void RPC_DrawUnder();
  void RPC_ShuffleCard(int32_t cardNum);

  // The fields the first infections touch for one colour.
  struct Colour;

  // The cube count of first infection k (0 = the top card).
  static int FirstInfectionCubes(int k) { return 3 - k / 3; }

 protected:
  void Awake() override;
  void Start() override;
  // Highlights the first infections once the setup has ended.
  void Update(float dt) override;

 private:
  template <class... Args>
  void Send(const std::string& name, Args... args);
  // The city whose name is that of infection card `card` (the last one matching), or null.
  board::CityAttribute* CityOfCard(int card) const;
  // Sets the city's count of its own colour to `cubes` and takes them from the supply.
  void Place(board::CityAttribute& city, int cubes);
  void PlaceInColour(const char* action, const char* colour, int32_t amountCube, int32_t slot);
  void WriteMessage();
  // Moves `Deck`[at] to the discard pile and turns it face up.
  void DrawAt(size_t at, bool showLarge);
  // The room master's first infections, for a deck that will be `deck` once its actions are in.
  void SendFirstInfections(const std::vector<int>& deck);
  bool IsReplaying();

  // Cards a bottom draw this peer sent will add to the discard pile before its reshuffle runs.
  int cardsComing_ = 0;
  // The room's infection order as it arrived.
  std::vector<int> order_;
  bool glowShown_ = false;
};

}  // namespace wabah::cards
