#pragma once

#include <string>
#include <vector>

#include "platform/component.h"

namespace wabah::platform {
class Image;
class Text;
}  // namespace wabah::platform

namespace wabah::help {

// The page model that a help topic and a lone picture viewer share: pictures with their
// captions, one shown at a time in `frame` and `descriptionText`.
class HelpPages : public platform::Component {
 public:
  std::vector<std::string> AllImagehelp;  // picture names, in order
  std::vector<std::string> allDescription;  // one caption per picture
  platform::Image* frame = nullptr;
  platform::Text* descriptionText = nullptr;
  int idx = 0;

  void NextImage();
  void PreviousImage();
  // Shows the current page again.
  void changeHelp();

  int PageCount() const { return static_cast<int>(AllImagehelp.size()); }

 protected:
  void Start() override { changeHelp(); }
};

// One topic of the help panel, shown under its tab.
class HelpController : public HelpPages {
 public:
  int helpIdx = 0;  // the topic's index into the help panel's tab pictures
  platform::Image* myButton = nullptr;  // the topic's tab
};

// A picture viewer on its own, without topics.
class HelpHandler : public HelpPages {};

}  // namespace wabah::help
