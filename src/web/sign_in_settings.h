#pragma once

#include <string>

namespace wabah::web {

// The base address of the sign-in service for this page: the page's ?signin=ADDRESS when given
// ("off" for none), else the server that served the page when it runs the service (the boot
// script asked it), else none.
std::string SignInBaseUrl();

// Whether the game scene opens with the tutorial: yes unless the page says `wabahTutorial =
// false` (the browser tests of other parts of the game) or has ?tutorial=off.
bool TutorialWanted();

}  // namespace wabah::web
