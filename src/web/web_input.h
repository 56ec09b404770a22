#pragma once

#include <string_view>

namespace wabah::platform {
class Input;
}  // namespace wabah::platform

namespace wabah::web {

// Feeds the page's input events to the platform's input between frames. Points are CSS pixels
// from the board's top-left corner. The page already made the first finger of a touch the
// primary pointer, and tells for each pointer event whether it is over an interface element.
class WebInput {
 public:
  explicit WebInput(platform::Input& input) : input_(input) {}

  // phase: "down", "up", "move" or "leave"; button: 0 primary, 1 secondary, 2 middle.
  void Pointer(std::string_view phase, float x, float y, int button);
  // phase: "begin", "move", "end" or "cancel".
  void Touch(std::string_view phase, int id, float x, float y);
  // Notches, positive away from the user.
  void Wheel(float notches);
  // key: the index of a platform::Key.
  void Key(bool down, int key);
  void OverInterface(bool over);

 private:
  platform::Input& input_;
};

}  // namespace wabah::web
