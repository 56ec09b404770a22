/*
 * Turns a tap that passes the gate into a request for indexLevel.
 */
#include "flow/rate_mark.h"

#include "flow/rate_level.h"
#include "input/board_tap_gate.h"

namespace wabah::flow {

void RateMark::OnTap() {
  if (rl && input::BoardTapGate(rl->gd)) rl->ChangeLevel(indexLevel);
}

}  // namespace wabah::flow
