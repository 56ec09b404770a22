#pragma once

namespace wabah::input {

class GestureDetector;

// Whether a tap released on a board object (a city, region, lane, pile or track space) is handled
// now: the pointer is not over an interface element, no panel covers the board and the press was
// short enough to be a tap. Every tappable board object asks this first in its OnTap. A board
// object that reaches no gesture detector takes no taps, so a scene missing one shows at its
// first tap.
bool BoardTapGate(const GestureDetector* gd);

}  // namespace wabah::input
