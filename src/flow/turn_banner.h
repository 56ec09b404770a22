#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::platform {
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::flow {

class GameManager;

// The line every peer shows of whose turn it is: "Giliran: NAME (ROLE)", the nickname and the role
// name of the role player whose turn index the game manager holds, and on that player's own peer a
// plain mark that the turn is theirs. It only reads the turn state and writes its texts when they
// change, so the interface is rewritten once per turn, not once per frame.
class TurnBanner : public platform::Component {
 public:
  GameManager* gm = nullptr;
  platform::Text* banner = nullptr;
  // Shown on the peer of the role player whose turn it is.
  platform::SceneObject* yourTurn = nullptr;

  // The banner's text for the turn `turn` on this peer; empty while the turn names nobody.
  std::string BannerText(int turn) const;

 protected:
  void Update(float dt) override;
};

}  // namespace wabah::flow
