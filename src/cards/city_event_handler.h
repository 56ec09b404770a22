#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/component.h"
#include "rooms/component_ref.h"

namespace wabah::platform {
class App;
class Image;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::flow {
class GameManager;
}  // namespace wabah::flow

namespace wabah::audio {
class SoundManager;
}  // namespace wabah::audio

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::cards {

class CityEventCard;
class InfectionDecksHandler;

// The card panel and what can be done with an opened card: discard it, or give it to a role
// player. Discards and gifts are table changes in the room's order, so two players acting on the
// same card at the same moment leave one table: the first moves it, the second finds nothing.
// Discarding an epidemic card makes the room's master peer run the epidemic steps of the
// infection deck once for the whole room.
//
// `players` holds the containers by number: 0 … 5 the hands by turn index, 6 the discard pile
// (`discardContent`, most recent discard first).
class CityEventHandler : public platform::Component {
 public:
  static constexpr int kDiscardPile = 6;

  // The static reference CityEventHandler.instance of this peer.
  static CityEventHandler* instance(platform::App& app);

  CityEventHandler();

  rooms::ComponentRef<CityEventCard> currentChoosingCard;
  platform::SceneObject* discardContent = nullptr;
  std::vector<platform::SceneObject*> players;
  platform::SceneObject* cardPanel = nullptr;
  platform::Image* cardImage = nullptr;
  platform::Text* cardName = nullptr;
  platform::Text* cardDesc = nullptr;
  // The discard pile panel: a card opened while it is on show is given from the discard pile.
  platform::SceneObject* discardPilePanel = nullptr;

  rooms::ComponentRef<InfectionDecksHandler> infectionDeck;
  rooms::ComponentRef<flow::GameManager> gm;
  rooms::ComponentRef<audio::SoundManager> sm;
  input::GestureDetector* gd = nullptr;

  // ---- operations ----
  void ShowAction(CityEventCard& card);
  void _OnCloseCardPanel();
  void EraseCurrentCard();
  void Discard();
  void GivePlayer(int playerReceiver);

  // ---- room-wide actions ----
  void RPC_DiscardCard(int32_t player, const std::string& currentCardName);
  void RPC_GivePlayer(int32_t player, int32_t playerSender, const std::string& currentCardId);

  // The cards of container `container`, in order (none for a container that is not there).
  std::vector<CityEventCard*> CardsIn(const platform::SceneObject* container) const;

 protected:
  void Awake() override;
  void Start() override;
  void Update(float dt) override;

 private:
  // Container `number` when it is a hand in play (or, with `discardPileToo`, the discard pile).
  platform::SceneObject* ContainerInPlay(int number, bool discardPileToo, const std::string& action);
  int HandOnShow();
  void Send(const std::string& name, int32_t a, const std::string& text);
  void Send(const std::string& name, int32_t a, int32_t b, const std::string& text);

  net::NetIdentity* pv_ = nullptr;
};

}  // namespace wabah::cards
