#pragma once

#include <vector>

#include "platform/component.h"

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::platform {
class SceneObject;
}  // namespace wabah::platform

namespace wabah::help {

// The tutorial that opens the game scene: its pages one at a time, the board blocked until the
// last page leads into the help panel.
class TutorialController : public platform::Component {
 public:
  std::vector<platform::SceneObject*> tutorial;  // the pages, in order
  platform::SceneObject* helpPanel = nullptr;
  int idx = 0;
  input::GestureDetector* gd = nullptr;

  void NextTutorial();
  void PrevTutorial();
  void ShowHelp();

 protected:
  void Start() override;

 private:
  void ShowPage(int page, bool shown);
};

}  // namespace wabah::help
