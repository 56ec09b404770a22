/*
 * Turns a tap that passes the gate into a request for myLevel.
 */
#include "flow/outbreak_mark.h"

#include "flow/outbreak_level.h"
#include "input/board_tap_gate.h"

namespace wabah::flow {

void OutbreakMark::OnTap() {
  if (obl && input::BoardTapGate(obl->gd)) obl->ChangeLevel(myLevel);
}

}  // namespace wabah::flow
