/*
 * Keeps this peer's infection deck and discard pile as lists of indices into Cards and changes
 * them through room actions, so peers applying the same actions in the same order hold the same
 * piles. The back of Deck is its top. The facilitator's order arrives in RPC_InfectionOrder, and
 * SetUp fills the deck, places cubes on the first cities and moves those cards to the discard
 * pile. During play DrawCard, DrawUnder and Reshuffle only send; the matching RPC methods change
 * the lists. The flag isAlreadyReceivingInfectedDeck closes the setup steps once they have run.
 */
#include "cards/infection_decks_handler.h"


#include <algorithm>
#include <charconv>

#include "audio/sound_manager.h"
#include "board/city_attribute.h"
#include "board/city_change_panel.h"
#include "flow/game_manager.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/image.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/sprite.h"
#include "platform/text.h"
#include "platform/world_text.h"
#include "players/player_all.h"
#include "rooms/room_controller.h"

namespace wabah::cards {

// The fields the first infections touch for one colour, tested in this order.
struct InfectionDecksHandler::Colour {
  const char* name;
  // These are pointers to members, so Place can serve all four colours with the same code and no
  // branch for each.
  int board::CityAttribute::*count;
  platform::SceneObject* board::CityAttribute::*marker;
  platform::WorldText* board::CityAttribute::*countLabel;
  int players::PlayerAll::*supply;
  platform::Text* players::PlayerAll::*supplyText;
};

namespace {

using City = board::CityAttribute;
using Roster = players::PlayerAll;

const InfectionDecksHandler::Colour kColours[] = {
    {"Black", &City::blackCube, &City::blackCubeGO, &City::blackQty, &Roster::amountBlackCube, &Roster::blackCube},
    {"Yellow", &City::yellowCube, &City::yellowCubeGO, &City::yellowQty, &Roster::amountYellowCube,
     &Roster::yellowCube},
    {"Red", &City::redCube, &City::redCubeGO, &City::redQty, &Roster::amountRedCube, &Roster::redCube},
    {"Blue", &City::blueCube, &City::blueCubeGO, &City::blueQty, &Roster::amountBlueCube, &Roster::blueCube},
};

const InfectionDecksHandler::Colour* ColourNamed(std::string_view name) {
  for (const auto& colour : kColours) {
    if (name == colour.name) return &colour;
  }
  return nullptr;
}

}  // namespace

InfectionDecksHandler::InfectionDecksHandler() {
  RegisterAction("RPC_StillNotGetTheInfectionDeck", &InfectionDecksHandler::RPC_StillNotGetTheInfectionDeck);
  RegisterAction("RPC_ClearInfectionDeck", &InfectionDecksHandler::RPC_ClearInfectionDeck);
  RegisterAction("RPC_RandomDeckInfection", &InfectionDecksHandler::RPC_RandomDeckInfection);
  RegisterAction("RPC_FirstCity", &InfectionDecksHandler::RPC_FirstCity);
  RegisterAction("RPC_BlackCubes", &InfectionDecksHandler::RPC_BlackCubes);
  RegisterAction("RPC_YellowCubes", &InfectionDecksHandler::RPC_YellowCubes);
  RegisterAction("RPC_RedCubes", &InfectionDecksHandler::RPC_RedCubes);
  RegisterAction("RPC_BlueCubes", &InfectionDecksHandler::RPC_BlueCubes);
  RegisterAction("RPC_CityMessage", &InfectionDecksHandler::RPC_CityMessage);
  RegisterAction("RPC_IsAlreadyReceivingInfectedDeck", &InfectionDecksHandler::RPC_IsAlreadyReceivingInfectedDeck);
  RegisterAction("RPC_InfectionOrder", &InfectionDecksHandler::RPC_InfectionOrder);
  RegisterAction("RPC_DrawCard", &InfectionDecksHandler::RPC_DrawCard);
  RegisterAction("RPC_DrawUnder", &InfectionDecksHandler::RPC_DrawUnder);
  RegisterAction("RPC_ShuffleCard", &InfectionDecksHandler::RPC_ShuffleCard);
}

void InfectionDecksHandler::Awake() {
  if (!GetComponent<net::NetIdentity>()) WriteLog("InfectionDecksHandler: its object has no networked identity");
}

void InfectionDecksHandler::Start() {
  Deck.clear();
  DiscardPile.clear();
  firstCityInfected.fill(nullptr);
  if (!ccp) ccp = FindObjectOfType<board::CityChangePanel>(platform::FindInactive::Include);
  if (!sm) sm = FindObjectOfType<audio::SoundManager>(platform::FindInactive::Include);
  if (!pa) pa = FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include);
  if (!pr) pr = rooms::RoomController::room(GetApp());
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);

  // The facilitator's peer hands the room its infection order as a table change; every peer sets
  // its deck up when the order comes back. A page rebuilding its table gets it from the history.
  const rooms::RoomController* controller = pr.Get();
  const net::RoomClient* client = net::FindRoomClient(GetApp());
  if (controller && controller->isRoomMaster && client && !client->CatchingUp()) {
    std::string order;
    for (int card : controller->sortedInfectedCity) order += (order.empty() ? "" : ",") + std::to_string(card);
    Send("RPC_InfectionOrder", order);
  }
}

void InfectionDecksHandler::RPC_InfectionOrder(const std::string& order) {
  // First9Infection sets this flag at the end of SetUp, so a second order can neither rebuild the
  // deck nor take cubes from the supply again.
  if (isAlreadyInfectedFirstCity) {
    WriteLog("RPC_InfectionOrder ignored: the infection deck is set up already");
    return;
  }
  std::vector<int> cards;
  size_t at = 0;
  // Using <= lets the loop read an empty last entry, so "3," is refused at its trailing comma and
  // an empty order is refused too. For "3,7" the entries start at 0 and 2, then at becomes 4, past
  // the size of 3, and the loop ends. The second condition stops after one card more than Cards
  // holds, which is enough for the size check below to refuse the order.
  while (at <= order.size() && cards.size() <= Cards.size()) {
    const size_t comma = std::min(order.find(',', at), order.size());
    const std::string entry = order.substr(at, comma - at);
    int card = -1;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), card);
    // The number must fill the whole entry, so "7x" fails. One bad entry rejects the order before
    // the deck is touched, so no peer plays with part of it.
    if (error != std::errc() || end != entry.data() + entry.size() || card < 0 ||
        card >= static_cast<int>(Cards.size())) {
      WriteLog("RPC_InfectionOrder ignored: \"" + entry + "\" is not an infection card");
      return;
    }
    cards.push_back(card);
    at = comma + 1;
  }
  if (cards.size() < sortedCity.size() || cards.size() > Cards.size()) {
    WriteLog("RPC_InfectionOrder ignored: " + std::to_string(cards.size()) + " cards for a deck of " +
             std::to_string(sortedCity.size()));
    return;
  }
  SetUp(cards);
}

void InfectionDecksHandler::SetUp(const std::vector<int>& order) {
  order_ = order;
  // The three steps depend on this order: the deck is filled, the first cities are read from its
  // top while their cards are still there, and then those cards are drawn off. Drawing first would
  // make the city step read the cards beneath them.
  Player_RandomInfectionCard(static_cast<int>(sortedCity.size()));
  Player_GetCityAttributeSetup();
  First9Infection();

}

void InfectionDecksHandler::Update(float /*dt*/) {
  if (glowShown_) return;
  const flow::GameManager* manager = flow::GameManager::instance(GetApp());
  if (manager && manager->isAlreadyEndSetup) GlowUp();
}

bool InfectionDecksHandler::IsReplaying() {
  const net::RoomClient* client = net::FindRoomClient(GetApp());
  return client && client->IsReplaying();
}

template <class... Args>
void InfectionDecksHandler::Send(const std::string& name, Args... args) {
  net::RoomClient* client = net::FindRoomClient(GetApp());
  net::NetIdentity* pv = GetComponent<net::NetIdentity>();
  if (client && pv) client->Send(*pv, name, net::ActionTarget::AllViaServerBuffered, args...);
}

// ---- setup --------------------------------------------------------------------------------------

void InfectionDecksHandler::Player_RandomInfectionCard(int sortCity) {
  // An empty deck reopens setup by dropping the flag, and a deck left by an unfinished setup is
  // emptied so that its cards are not added twice. A filled deck with the flag set is finished and
  // stays as it is.
  if (Deck.empty()) {
    isAlreadyReceivingInfectedDeck = false;
  } else if (!isAlreadyReceivingInfectedDeck) {
    Deck.clear();
  }
  if (isAlreadyReceivingInfectedDeck) return;
  const std::vector<int>& order = order_;
  if (static_cast<int>(order.size()) < sortCity) {
    WriteLog("InfectionDecksHandler: the room's infection order holds " + std::to_string(order.size()) +
             " cards, fewer than " + std::to_string(sortCity));
  }
  // The last card pushed is drawn first: with the order 5,2,9 and sortCity 3, the top card is 9.
  // Entries past sortCity are not used.
  for (int i = 0; i < sortCity && i < static_cast<int>(order.size()); ++i) {
    const int card = order[static_cast<size_t>(i)];
    if (card < 0 || card >= static_cast<int>(Cards.size())) {
      WriteLog("InfectionDecksHandler: infection order entry " + std::to_string(card) + " names no card; left out");
      continue;
    }
    Deck.push_back(card);
  }
}

board::CityAttribute* InfectionDecksHandler::CityOfCard(int card) const {
  const board::CityChangePanel* panel = ccp.Get();
  if (!panel || card < 0 || card >= static_cast<int>(Cards.size())) return nullptr;
  board::CityAttribute* found = nullptr;
  // The loop runs on after a match, so the last city of that name wins. SendFirstInfections ends
  // up the same, because a later RPC_FirstCity overwrites the earlier one in its slot.
  for (board::CityAttribute* city : panel->allCity) {
    if (city && city->cityName == Cards[static_cast<size_t>(card)].name) found = city;
  }
  return found;
}

void InfectionDecksHandler::Place(board::CityAttribute& city, int cubes) {
  const Colour* colour = ColourNamed(city.cityColor);
  players::PlayerAll* roster = pa.Get();
  if (!colour || !roster) return;
  // The city's count is replaced but the supply is reduced: with a supply of 24 and 3 cubes, the
  // city shows 3 and the supply 21. A second call would take 3 more from the supply and leave the
  // city at 3, so callers check isAlreadyReceivingInfectedDeck first. In city.*colour->count the
  // arrow binds first: it picks the field, which is then read from the city.
  city.*colour->count = cubes;
  if (platform::SceneObject* marker = city.*colour->marker) marker->SetActive(true);
  int& supply = (*roster).*colour->supply;
  supply -= cubes;
  if (platform::Text* text = (*roster).*colour->supplyText) text->SetText(std::to_string(supply));
  if (platform::WorldText* label = city.*colour->countLabel) label->SetText(std::to_string(cubes));
}

void InfectionDecksHandler::Player_GetCityAttributeSetup() {
  if (isAlreadyReceivingInfectedDeck) return;
  for (int k = 0; k < kFirstInfections; ++k) {
    // k counts down from the top: with 48 cards, k = 0 reads index 47 and k = 1 reads 46, the
    // order in which First9Infection draws them. When the deck runs short the index is negative
    // and the slot becomes null.
    const int at = static_cast<int>(Deck.size()) - 1 - k;
    firstCityInfected[static_cast<size_t>(k)] = at >= 0 ? CityOfCard(Deck[static_cast<size_t>(at)]) : nullptr;
    if (board::CityAttribute* city = firstCityInfected[static_cast<size_t>(k)]) Place(*city, FirstInfectionCubes(k));
  }
  WriteMessage();
  if (infectionShowCard) infectionShowCard->Object().SetActive(false);
  isAlreadyReceivingInfectedDeck = true;
}

void InfectionDecksHandler::WriteMessage() {
  for (size_t line = 0; line < allInfectedCityTMP.size(); ++line) {
    std::string text;
    for (size_t slot = line * 3; slot < line * 3 + 3; ++slot) {
      if (slot > line * 3) text += ", ";
      if (const board::CityAttribute* city = firstCityInfected[slot]) text += city->Object().Name();
    }
    if (allInfectedCityTMP[line]) allInfectedCityTMP[line]->SetText(text + ".");
  }
}

void InfectionDecksHandler::First9Infection() {
  if (isAlreadyInfectedFirstCity) return;
  // These are draws from the top, so the cards land in DiscardPile with the first city's card
  // oldest. Passing false keeps the large picture hidden.
  for (int i = 0; i < kFirstInfections && !Deck.empty(); ++i) DrawAt(Deck.size() - 1, false);
  if (infectionShowCard) infectionShowCard->Object().SetActive(false);
  isAlreadyInfectedFirstCity = true;
}

void InfectionDecksHandler::GlowUp() {
  glowShown_ = true;
  for (board::CityAttribute* city : firstCityInfected) {
    if (city && city->glow) city->glow->SetActive(true);
  }
  if (infectedCityPanel) infectedCityPanel->SetActive(false);
  if (gd) gd->isPanelOpen = false;
}

void InfectionDecksHandler::Master_RandomInfectionCard(int sortCity) {
  // The flag is dropped first, because RPC_ClearInfectionDeck and the card actions do nothing
  // while it is set. It drops only where the deck is empty, so on a peer with a finished deck the
  // sequence changes nothing.
  Send("RPC_StillNotGetTheInfectionDeck");
  Send("RPC_ClearInfectionDeck");
  if (sortCity <= 0) return;
  if (sortCity > static_cast<int>(sortedCity.size())) sortCity = static_cast<int>(sortedCity.size());
  platform::Random& random = GetApp().GetRandom();
  for (int i = 0; i < sortCity; ++i) {
    const int at = random.Below(static_cast<int>(sortedCity.size()));
    const int card = sortedCity[static_cast<size_t>(at)];
    // Moving the picked card to the back keeps the whole set in the list: {4, 7, 9} with at = 0
    // becomes {7, 9, 4}.
    sortedCity.erase(sortedCity.begin() + at);
    sortedCity.push_back(card);
  }
  for (int i = 0; i < sortCity; ++i) Send("RPC_RandomDeckInfection", sortedCity[static_cast<size_t>(i)]);
  // This peer's own actions come back from the room later: the first infections follow the deck
  // just sent, not the one it holds now.
  SendFirstInfections(std::vector<int>(sortedCity.begin(), sortedCity.begin() + sortCity));
}

void InfectionDecksHandler::GetCityAttributeSetup() { SendFirstInfections(Deck); }

void InfectionDecksHandler::SendFirstInfections(const std::vector<int>& deck) {
  const board::CityChangePanel* panel = ccp.Get();
  for (int k = 0; k < kFirstInfections; ++k) {
    const int at = static_cast<int>(deck.size()) - 1 - k;
    if (at < 0 || !panel) break;
    const int card = deck[static_cast<size_t>(at)];
    if (card < 0 || card >= static_cast<int>(Cards.size())) continue;
    const board::CityAttribute* named = nullptr;
    for (size_t j = 0; j < panel->allCity.size(); ++j) {
      const board::CityAttribute* city = panel->allCity[j];
      if (city && city->cityName == Cards[static_cast<size_t>(card)].name) {
        // The city goes out as its index in allCity, so the peers need that list in the same
        // order.
        Send("RPC_FirstCity", k, static_cast<int32_t>(j));
        named = city;
      }
    }
    if (!named) continue;
    const int cubes = FirstInfectionCubes(k);
    // The cube action must follow RPC_FirstCity, because PlaceInColour reads the city from slot k.
    // A city of another colour gets no cube action.
    if (named->cityColor == "Black") Send("RPC_BlackCubes", cubes, k);
    else if (named->cityColor == "Yellow") Send("RPC_YellowCubes", cubes, k);
    else if (named->cityColor == "Red") Send("RPC_RedCubes", cubes, k);
    else if (named->cityColor == "Blue") Send("RPC_BlueCubes", cubes, k);
  }
  Send("RPC_CityMessage");
  // This goes last, since the setup actions sent before it are ignored once the flag is set.
  Send("RPC_IsAlreadyReceivingInfectedDeck");
}

void InfectionDecksHandler::RPC_StillNotGetTheInfectionDeck() {
  if (Deck.empty() && isAlreadyReceivingInfectedDeck) isAlreadyReceivingInfectedDeck = false;
}

void InfectionDecksHandler::RPC_ClearInfectionDeck() {
  if (!isAlreadyReceivingInfectedDeck) Deck.clear();
}

void InfectionDecksHandler::RPC_RandomDeckInfection(int32_t cardIdxAdd) {
  if (isAlreadyReceivingInfectedDeck) return;
  if (cardIdxAdd < 0 || cardIdxAdd >= static_cast<int>(Cards.size())) {
    WriteLog("RPC_RandomDeckInfection ignored: infection card " + std::to_string(cardIdxAdd) + " is not one of " +
             std::to_string(Cards.size()));
    return;
  }
  Deck.push_back(cardIdxAdd);
}

void InfectionDecksHandler::RPC_FirstCity(int32_t i, int32_t j) {
  if (isAlreadyReceivingInfectedDeck) return;
  const board::CityChangePanel* panel = ccp.Get();
  if (i < 0 || i >= kFirstInfections || !panel || j < 0 || j >= static_cast<int>(panel->allCity.size())) {
    WriteLog("RPC_FirstCity ignored: slot " + std::to_string(i) + ", city id " + std::to_string(j));
    return;
  }
  firstCityInfected[static_cast<size_t>(i)] = panel->allCity[static_cast<size_t>(j)];
}

void InfectionDecksHandler::PlaceInColour(const char* action, const char* colour, int32_t amountCube, int32_t slot) {
  if (isAlreadyReceivingInfectedDeck) return;
  board::CityAttribute* city =
      slot >= 0 && slot < kFirstInfections ? firstCityInfected[static_cast<size_t>(slot)] : nullptr;
  // RPC_FirstCity must have filled the slot by now. The colour is compared because Place goes by
  // the city's own colour and would not notice an action meant for another.
  if (!city || amountCube < 0 || city->cityColor != colour) {
    WriteLog(std::string(action) + " ignored: slot " + std::to_string(slot) + " holds no " + colour + " city");
    return;
  }
  Place(*city, amountCube);
}

// Here and in the three methods below, cityId is a slot in firstCityInfected, not an index into
// allCity.
void InfectionDecksHandler::RPC_BlackCubes(int32_t amountCube, int32_t cityId) {
  PlaceInColour("RPC_BlackCubes", "Black", amountCube, cityId);
}
void InfectionDecksHandler::RPC_YellowCubes(int32_t amountCube, int32_t cityId) {
  PlaceInColour("RPC_YellowCubes", "Yellow", amountCube, cityId);
}
void InfectionDecksHandler::RPC_RedCubes(int32_t amountCube, int32_t cityId) {
  PlaceInColour("RPC_RedCubes", "Red", amountCube, cityId);
}
void InfectionDecksHandler::RPC_BlueCubes(int32_t amountCube, int32_t cityId) {
  PlaceInColour("RPC_BlueCubes", "Blue", amountCube, cityId);
}

void InfectionDecksHandler::RPC_CityMessage() {
  if (isAlreadyReceivingInfectedDeck) return;
  WriteMessage();
  if (infectionShowCard) infectionShowCard->Object().SetActive(false);
}

void InfectionDecksHandler::RPC_IsAlreadyReceivingInfectedDeck() { isAlreadyReceivingInfectedDeck = true; }

// ---- play ---------------------------------------------------------------------------------------

void InfectionDecksHandler::DrawAt(size_t at, bool showLarge) {
  // Callers make sure that at is inside the deck. The number is copied before the erase and can
  // index Cards directly, because the setup methods check the range of what they push.
  const int card = Deck[at];
  Deck.erase(Deck.begin() + static_cast<std::ptrdiff_t>(at));
  currentCard = card;
  const std::string& picture = Cards[static_cast<size_t>(card)].cardSprite;
  if (currentCardSprite) {
    currentCardSprite->SetPicture(picture);
    currentCardSprite->Object().SetActive(true);
  }
  if (infectionShowName) infectionShowName->SetText(Cards[static_cast<size_t>(card)].name);
  if (infectionShowCard) {
    infectionShowCard->SetPicture(picture);
    infectionShowCard->Object().SetActive(showLarge);
  }
  DiscardPile.push_back(card);
}

void InfectionDecksHandler::DrawCard() {
  // The deck is checked here and again in RPC_DrawCard, because another peer's draw may take the
  // last card before this action arrives.
  if (!Deck.empty()) Send("RPC_DrawCard");
}

void InfectionDecksHandler::DrawUnder() {
  if (Deck.empty()) return;
  ++cardsComing_;
  Send("RPC_DrawUnder");
}

void InfectionDecksHandler::Reshuffle() {
  // The bottom draw sent just before is not in this peer's discard pile yet: the picks cover it.
  const int n = static_cast<int>(DiscardPile.size()) + cardsComing_;
  cardsComing_ = 0;
  platform::Random& random = GetApp().GetRandom();
  for (int left = n; left > 0; --left) Send("RPC_ShuffleCard", random.Below(left));
}

void InfectionDecksHandler::RPC_DrawCard() {
  if (Deck.empty()) {
    WriteLog("RPC_DrawCard ignored: the infection deck is empty");
    return;
  }
  DrawAt(Deck.size() - 1, !IsReplaying());
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->drawCard);
}

void InfectionDecksHandler::RPC_DrawUnder() {
  if (Deck.empty()) {
    WriteLog("RPC_DrawUnder ignored: the infection deck is empty");
    return;
  }
  // Index 0 is the bottom of the deck. During a replay the large picture stays hidden, though the
  // piles change as usual.
  DrawAt(0, !IsReplaying());
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->drawCard);
}

void InfectionDecksHandler::RPC_ShuffleCard(int32_t cardNum) {
  if (cardNum < 0 || cardNum >= static_cast<int>(DiscardPile.size())) {
    WriteLog("RPC_ShuffleCard ignored: place " + std::to_string(cardNum) + " is not in a discard pile of " +
             std::to_string(DiscardPile.size()) + " cards");
    return;
  }
  // cardNum is a place in the pile, not a card number: place 1 of {5, 8, 2} puts 8 on top of the
  // deck and leaves {5, 2}. Reshuffled cards are therefore drawn before those that stayed in the
  // deck.
  Deck.push_back(DiscardPile[static_cast<size_t>(cardNum)]);
  DiscardPile.erase(DiscardPile.begin() + cardNum);
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->shuffleCard);
}

void InfectionDecksHandler::ShowDiscardPile() {
  if (!currentShowingDiscardPile.empty()) {
    const bool upToDate = !DiscardPile.empty() && DiscardPile.front() == currentShowingDiscardPile.front() &&
                          DiscardPile.size() == currentShowingDiscardPile.size();
    if (upToDate) return;
    if (discardContent) {
      for (platform::SceneObject* copy : discardContent->Children()) copy->Destroy();
    }
    currentShowingDiscardPile.clear();
  }
  // Returning here leaves currentShowingDiscardPile empty, so the next call tries again.
  if (!discardContent) return;
  // Copies are made in pile order, oldest discard first.
  for (int card : DiscardPile) {
    const InfectionCardData& data = Cards[static_cast<size_t>(card)];
    platform::SceneObject& copy =
        makeCard ? makeCard(*discardContent, data, card) : GetScene().CreateObject(data.name, discardContent);
    copy.SetActive(true);
    currentShowingDiscardPile.push_back(card);
  }
}

}  // namespace wabah::cards
