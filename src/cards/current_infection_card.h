#pragma once

#include "platform/component.h"

namespace wabah::platform {
class SceneObject;
}  // namespace wabah::platform

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::cards {

class InfectionDecksHandler;

// The face-up infection card on the board: tapped, it opens the infection discard pile view.
class CurrentInfectionCard : public platform::Component {
 public:
  InfectionDecksHandler* deck = nullptr;
  platform::SceneObject* discardPile = nullptr;
  input::GestureDetector* gd = nullptr;

  void _OnButtonCloseDiscard();

 protected:
  void Start() override;
  void OnTap() override;
};

}  // namespace wabah::cards
