#pragma once

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::web {

// A page for measuring the cost of a board frame, never reached by players (?scene=draw-bench):
// a grid of sprites, with and without pictures, and board texts, more than a game's board holds,
// all in view. The camera drifts a little every frame, so every frame redraws the whole board.
void BuildDrawBenchScene(platform::App& app);

}  // namespace wabah::web
