/*
 * Opens and closes the infection discard pile view, keeping the gesture detector's isPanelOpen
 * flag in step with it. OnTap calls the deck's ShowDiscardPile before activating the panel, so the
 * card copies are there when it appears.
 */
#include "cards/current_infection_card.h"

#include "cards/infection_decks_handler.h"
#include "input/board_tap_gate.h"
#include "input/gesture_detector.h"
#include "platform/scene.h"
#include "platform/scene_object.h"

namespace wabah::cards {

void CurrentInfectionCard::Start() {
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
}

void CurrentInfectionCard::OnTap() {
  if (!input::BoardTapGate(gd)) return;
  if (deck) deck->ShowDiscardPile();
  if (discardPile) discardPile->SetActive(true);
  if (gd) gd->isPanelOpen = true;
}

void CurrentInfectionCard::_OnButtonCloseDiscard() {
  if (discardPile) discardPile->SetActive(false);
  if (gd) gd->isPanelOpen = false;
}

}  // namespace wabah::cards
