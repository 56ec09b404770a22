#pragma once

#include "platform/component.h"

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::cards {

class CityEventDeck;
class InfectionDecksHandler;

// The tap target of a deck on the board: a tap that passes the board tap gate draws from it.
class DrawObjectHandler : public platform::Component {
 public:
  enum class Type { CityEvent = 0, Infection = 1 };

  Type deckType = Type::CityEvent;
  CityEventDeck* cityDeck = nullptr;
  InfectionDecksHandler* infectionDeck = nullptr;
  input::GestureDetector* gd = nullptr;

 protected:
  void OnTap() override;
};

}  // namespace wabah::cards
