#pragma once

namespace wabah::platform {

// Keys the game reads. The front end maps its key codes to these.
enum class Key {
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  A,
  D,
  W,
  S,
  Space,
  Return,
  Escape,
  Tab,
  Backspace,
};

}  // namespace wabah::platform
