/*
 * Turns the page's event words and numbers into calls on one platform input object and keeps no
 * state of its own. A phase word that matches no branch makes no call.
 */
#include "web/web_input.h"

#include "platform/input.h"

namespace wabah::web {

void WebInput::Pointer(std::string_view phase, float x, float y, int button) {
  platform::Vector2 point{x, y};
  // A number other than 1 or 2, negative ones included, counts as the primary button.
  auto which = button == 1 ? platform::PointerButton::Secondary
               : button == 2 ? platform::PointerButton::Middle
                             : platform::PointerButton::Primary;
  if (phase == "down") {
    input_.PointerDown(point, which);
  } else if (phase == "up") {
    input_.PointerUp(point, which);
  } else if (phase == "move") {
    input_.PointerMove(point);
  } else if (phase == "leave") {
    input_.PointerLeave();
  }
}

void WebInput::Touch(std::string_view phase, int id, float x, float y) {
  platform::Vector2 point{x, y};
  if (phase == "begin") {
    input_.TouchBegin(id, point);
  } else if (phase == "move") {
    input_.TouchMove(id, point);
  } else if (phase == "end") {
    input_.TouchEnd(id, point);
  } else if (phase == "cancel") {
    input_.TouchCancel(id);
  }
}

void WebInput::Wheel(float notches) { input_.Wheel(notches); }

void WebInput::Key(bool down, int key) {
  // The bound takes Backspace as the last enumerator, so a key added after it in platform::Key
  // would be dropped here until the bound moves too.
  if (key < 0 || key > static_cast<int>(platform::Key::Backspace)) return;
  auto which = static_cast<platform::Key>(key);
  if (down) {
    input_.KeyDown(which);
  } else {
    input_.KeyUp(which);
  }
}

void WebInput::OverInterface(bool over) { input_.SetPointerOverUi(over); }

}  // namespace wabah::web
