#pragma once

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::web {

// A page for the browser's input tests, never reached by players (the web main registers it under
// a scene index far above the game's, opened with ?scene=touch-test): a camera and one board
// object with a tap shape. Texts show what reached the game:
//   "TapCount"   taps on the object ("Taps: 2");
//   "CameraSize" the camera's size, which a two-finger pinch and the wheel change
//                ("Camera size: 5.00");
//   "Axes"       the "Horizontal" and "Vertical" axes of the keys ("Axes: 1 0");
//   "OverUi"     whether the pointer is over an interface element ("Over UI: yes").
void BuildTouchTestScene(platform::App& app);

}  // namespace wabah::web
