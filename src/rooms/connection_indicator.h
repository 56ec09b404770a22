#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::platform {
class Image;
class Text;
}  // namespace wabah::platform

namespace wabah::rooms {

// Tells the player whether the device is connected to the room service, in place of the
// developer log: "Terhubung" while connected (or changing server on the way to a room),
// "Menghubungkan…" otherwise, on a mark coloured green or amber. The page shows the mark small in
// a corner, with the line as its text.
class ConnectionIndicator : public platform::Component {
 public:
  platform::Image* mark = nullptr;
  platform::Text* line = nullptr;

  static std::string Line(bool connected);

 protected:
  void Update(float dt) override;
};

}  // namespace wabah::rooms
