/*
 * Passes an accepted tap to the DrawCard of the deck that deckType selects; if that deck's pointer
 * is not set, the tap does nothing.
 */
#include "cards/draw_object_handler.h"

#include "cards/city_event_deck.h"
#include "cards/infection_decks_handler.h"
#include "input/board_tap_gate.h"

namespace wabah::cards {

void DrawObjectHandler::OnTap() {
  if (!input::BoardTapGate(gd)) return;
  switch (deckType) {
    case Type::Infection:
      if (infectionDeck) infectionDeck->DrawCard();
      break;
    case Type::CityEvent:
      if (cityDeck) cityDeck->DrawCard();
      break;
  }
}

}  // namespace wabah::cards
