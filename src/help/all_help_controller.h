#pragma once

#include <string>
#include <vector>

#include "platform/component.h"

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::platform {
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::help {

class HelpController;

// The help panel (this component's own object): topics as tabs, the page counter "(2/5)". Its
// first close reveals the panel of the first infected cities, which the infection setup closes.
class AllHelpController : public platform::Component {
 public:
  HelpController* currentHelp = nullptr;
  platform::Text* textPage = nullptr;
  std::vector<std::string> selectedButton;  // tab picture of each topic when selected, by helpIdx
  std::vector<std::string> normalButton;    // … and when not
  input::GestureDetector* gd = nullptr;
  bool firstTime = true;
  platform::SceneObject* kotaInfeksi = nullptr;

  void _OnButtonOpenPanel();
  void _OnButtonClosePanel();
  void changeHelp(HelpController* change);
  // Writes the counter of the current topic.
  void changePage();

  static std::string PageCounter(int index, int count);

 protected:
  void Start() override;

 private:
  void SetTab(HelpController& topic, const std::vector<std::string>& pictures);
};

}  // namespace wabah::help
