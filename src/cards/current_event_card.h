#pragma once

#include "platform/component.h"

namespace wabah::platform {
class SceneObject;
class Sprite;
}  // namespace wabah::platform

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::cards {

// The top of the player discard pile on the board: it shows the most recent discard (no picture
// while the pile is empty) and opens the discard pile panel when tapped.
class CurrentEventCard : public platform::Component {
 public:
  platform::SceneObject* discardPile = nullptr;
  platform::SceneObject* discardContent = nullptr;
  platform::Sprite* sr = nullptr;
  input::GestureDetector* gd = nullptr;

  void _OnButtonCloseDiscard();

 protected:
  void Start() override;
  void Update(float dt) override;
  void OnTap() override;
};

}  // namespace wabah::cards
