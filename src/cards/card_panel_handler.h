#pragma once

#include <string>
#include <vector>

#include "platform/component.h"

namespace wabah::platform {
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::cards {

// The card panel's give controls: one per role player in play, in turn-index order, each named
// after that player's role. The surplus ones are hidden and dropped before the first frame.
class CardPanelHandler : public platform::Component {
 public:
  std::vector<platform::SceneObject*> giveButtons;
  std::vector<platform::Text*> playerButtons;
  // Display names by role number.
  std::vector<std::string> roleName;

 protected:
  void Start() override;
};

}  // namespace wabah::cards
