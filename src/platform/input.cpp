/*
 * Turns raw pointer, touch and key events into state that holds for one frame. Buttons and keys
 * keep a held flag plus one-frame down and up edges, while touches live in a list searched by id.
 * EndFrame must run after the game has read the state, or edges and finished touches would show
 * again in the next frame.
 */
#include "platform/input.h"

#include <algorithm>

namespace wabah::platform {

void Input::PointerDown(Vector2 screen, PointerButton button) {
  PointerMove(screen);
  Edge& edge = buttons_[static_cast<int>(button)];
  if (!edge.held) edge.down = true;
  edge.held = true;
  if (button == PointerButton::Primary) pressPosition_ = screen;
}

void Input::PointerUp(Vector2 screen, PointerButton button) {
  PointerMove(screen);
  Edge& edge = buttons_[static_cast<int>(button)];
  // Down is left set, so a press and release between two frames shows both edges with held false.
  if (edge.held) edge.up = true;
  edge.held = false;
}

void Input::PointerMove(Vector2 screen) {
  pointerPosition_ = screen;
  pointerInside_ = true;
}

Touch* Input::FindTouch(int id) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
  return it == touches_.end() ? nullptr : &*it;
}

void Input::TouchBegin(int id, Vector2 screen) {
  // An id already in the list is started afresh, so no id has two entries.
  if (Touch* touch = FindTouch(id)) {
    *touch = Touch{id, screen, {}, TouchPhase::Began};
    return;
  }
  touches_.push_back(Touch{id, screen, {}, TouchPhase::Began});
}

void Input::TouchMove(int id, Vector2 screen) {
  Touch* touch = FindTouch(id);
  if (!touch) return;
  // Adds up over the frame's events: x going from 10 to 14 to 20 gives a delta of 10.
  touch->delta = touch->delta + (screen - touch->position);
  touch->position = screen;
  // A finger that began this frame still reports Began, so the game sees the start.
  if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
}

void Input::TouchEnd(int id, Vector2 screen) {
  // Moves first, so that the last stretch counts in delta before the phase becomes Ended.
  TouchMove(id, screen);
  if (Touch* touch = FindTouch(id)) touch->phase = TouchPhase::Ended;
}

void Input::TouchCancel(int id) {
  if (Touch* touch = FindTouch(id)) touch->phase = TouchPhase::Canceled;
}

void Input::KeyDown(Key key) {
  Edge& edge = keys_[static_cast<int>(key)];
  // Repeated down events for a held key, as from keyboard auto-repeat, raise no second edge.
  if (!edge.held) edge.down = true;
  edge.held = true;
}

void Input::KeyUp(Key key) {
  Edge& edge = keys_[static_cast<int>(key)];
  if (edge.held) edge.up = true;
  edge.held = false;
}

float Input::KeyAxis(Key positive, Key positiveAlt, Key negative, Key negativeAlt) const {
  // Opposite directions cancel to 0, and both keys of one direction count once.
  float value = 0;
  if (GetKey(positive) || GetKey(positiveAlt)) value += 1;
  if (GetKey(negative) || GetKey(negativeAlt)) value -= 1;
  return value;
}

float Input::GetAxis(std::string_view name) const {
  if (name == "Horizontal") return KeyAxis(Key::RightArrow, Key::D, Key::LeftArrow, Key::A);
  if (name == "Vertical") return KeyAxis(Key::UpArrow, Key::W, Key::DownArrow, Key::S);
  return 0;
}

void Input::EndFrame() {
  for (Edge& edge : buttons_) edge.down = edge.up = false;
  for (Edge& edge : keys_) edge.down = edge.up = false;
  wheelDelta_ = 0;
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& touch : touches_) {
    touch.delta = {};
    touch.phase = TouchPhase::Stationary;
  }
}

}  // namespace wabah::platform
