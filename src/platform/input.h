#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/key.h"
#include "platform/touch.h"
#include "platform/vector2.h"

namespace wabah::platform {

enum class PointerButton { Primary, Secondary, Middle };

// The input state of one App for the current frame. A front end (or a test) feeds events between
// frames; game code reads the state during the frame; the App clears the per-frame edges (went
// down, came up, wheel, touch movement) at the end of each frame.
//
// Screen points are in pixels with the origin at the top-left corner and y growing downwards.
// A front end on a touch screen feeds the first finger as the primary pointer as well as a touch.
class Input {
 public:
  // Events.
  void PointerDown(Vector2 screen, PointerButton button = PointerButton::Primary);
  void PointerUp(Vector2 screen, PointerButton button = PointerButton::Primary);
  void PointerMove(Vector2 screen);
  // The pointer left the view (a mouse leaving the window): nothing is hovered.
  void PointerLeave() { pointerInside_ = false; }
  void TouchBegin(int id, Vector2 screen);
  void TouchMove(int id, Vector2 screen);
  void TouchEnd(int id, Vector2 screen);
  void TouchCancel(int id);
  void Wheel(float delta) { wheelDelta_ += delta; }
  void KeyDown(Key key);
  void KeyUp(Key key);
  // Set by the front end: whether the pointer is over an interface element (a DOM control).
  void SetPointerOverUi(bool over) { pointerOverUi_ = over; }

  // State.
  Vector2 PointerPosition() const { return pointerPosition_; }
  // Where the primary pointer last went down.
  Vector2 PressPosition() const { return pressPosition_; }
  bool IsPointerInside() const { return pointerInside_; }
  bool GetPointerDown(PointerButton button = PointerButton::Primary) const { return Button(button).down; }
  bool GetPointer(PointerButton button = PointerButton::Primary) const { return Button(button).held; }
  bool GetPointerUp(PointerButton button = PointerButton::Primary) const { return Button(button).up; }
  const std::vector<Touch>& Touches() const { return touches_; }
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  // Wheel movement in this frame; positive away from the user.
  float WheelDelta() const { return wheelDelta_; }
  bool GetKey(Key key) const { return KeyState(key).held; }
  bool GetKeyDown(Key key) const { return KeyState(key).down; }
  bool GetKeyUp(Key key) const { return KeyState(key).up; }
  // "Horizontal" (right and D minus left and A) and "Vertical" (up and W minus down and S), each
  // -1, 0 or 1; 0 for any other name.
  float GetAxis(std::string_view name) const;
  bool IsPointerOverUi() const { return pointerOverUi_; }

  // Called by the App after each frame.
  void EndFrame();

 private:
  struct Edge {
    bool held = false;
    bool down = false;
    bool up = false;
  };
  static constexpr int kKeyCount = static_cast<int>(Key::Backspace) + 1;

  const Edge& Button(PointerButton button) const { return buttons_[static_cast<int>(button)]; }
  const Edge& KeyState(Key key) const { return keys_[static_cast<int>(key)]; }
  float KeyAxis(Key positive, Key positiveAlt, Key negative, Key negativeAlt) const;
  Touch* FindTouch(int id);

  Vector2 pointerPosition_;
  Vector2 pressPosition_;
  bool pointerInside_ = false;
  bool pointerOverUi_ = false;
  std::array<Edge, 3> buttons_{};
  std::array<Edge, kKeyCount> keys_{};
  std::vector<Touch> touches_;
  float wheelDelta_ = 0;
};

}  // namespace wabah::platform
