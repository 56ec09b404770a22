/*
 * Combines the detector's two flags with the pointer's place; the app is reached through the
 * detector, so attachment is tested first.
 */
#include "input/board_tap_gate.h"

#include "input/gesture_detector.h"
#include "platform/app.h"

namespace wabah::input {

bool BoardTapGate(const GestureDetector* gd) {
  if (!gd || !gd->IsAttached()) return false;
  return !gd->GetApp().GetInput().IsPointerOverUi() && !gd->isPanelOpen && gd->canClick;
}

}  // namespace wabah::input
