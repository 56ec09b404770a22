/*
 * Polls the discard container each frame, so the sprite follows cards entering or leaving the
 * pile, and opens or closes the pile's panel while keeping the gesture detector's isPanelOpen flag
 * in step.
 */
#include "cards/current_event_card.h"

#include "cards/city_event_card.h"
#include "input/board_tap_gate.h"
#include "input/gesture_detector.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/sprite.h"

namespace wabah::cards {

void CurrentEventCard::Start() {
  if (!sr) sr = GetComponent<platform::Sprite>();
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
}

void CurrentEventCard::OnTap() {
  if (!input::BoardTapGate(gd)) return;
  if (discardPile) discardPile->SetActive(true);
  if (gd) gd->isPanelOpen = true;
}

void CurrentEventCard::_OnButtonCloseDiscard() {
  if (discardPile) discardPile->SetActive(false);
  if (gd) gd->isPanelOpen = false;
}

void CurrentEventCard::Update(float /*dt*/) {
  if (!discardContent || !sr) return;
  // RPC_DiscardCard puts each discard first, so the first live child that is a card is the top of
  // the pile.
  for (platform::SceneObject* child : discardContent->Children()) {
    if (child->IsDestroyed()) continue;
    if (const CityEventCard* card = child->GetComponent<CityEventCard>()) {
      // The picture is set only when it differs, as this runs every frame.
      if (sr->Picture() != card->cardSprite) sr->SetPicture(card->cardSprite);
      if (!sr->Enabled()) sr->SetEnabled(true);
      return;
    }
  }
  // An empty pile shows no picture: neither a blank card nor the last card given away from it.
  if (sr->Enabled()) sr->SetEnabled(false);
}

}  // namespace wabah::cards
