#pragma once

#include "platform/component.h"

namespace wabah::rooms {

// Ends play at the player's request: the room controller goes, the connection is closed, and once
// it is gone the application's first scene (the menu) loads, whose new controller and watcher
// start from fresh state.
class ConnectionManager : public platform::Component {
 public:
  static constexpr int kFirstScene = 0;

  // The "leave the game" control.
  void DisconnectPlayer();

 protected:
  void Update(float dt) override;

 private:
  bool leaving_ = false;
};

}  // namespace wabah::rooms
