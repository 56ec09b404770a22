#pragma once

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::web {

// A page for the browser tests of the interface layer, never reached by players (opened with
// ?scene=ui-test): one of each interface element, each control writing what it received into the
// text "Echo". Pressing "PressButton" twice hides "Hideable", puts "Second" before "First",
// destroys "Doomed" and renames "Renamed" to "RenamedAgain", so a test sees the page follow the
// scene's changes.
void BuildUiTestScene(platform::App& app);

}  // namespace wabah::web
