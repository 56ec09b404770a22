#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scenes/scene_config.h"

namespace wabah::scenes {

// The tutorial pages and help topics of the game scene (data/help.json).
struct HelpConfig {
  static constexpr std::string_view kFileName = "help.json";
  struct TutorialPage {
    std::string title;
    std::string text;
    std::string picture;
  };
  struct Page {
    std::string picture;
    std::string caption;
  };
  struct Topic {
    std::string name;
    std::string tab;          // the tab's picture when not selected
    std::string tabSelected;  // … and when selected
    std::vector<Page> pages;
  };
  std::vector<TutorialPage> tutorial;
  std::vector<Topic> topics;

  // Every list must have an entry, and every topic a page.
  static ConfigResult<HelpConfig> Parse(std::string_view text);
  static ConfigResult<HelpConfig> Embedded();
};

}  // namespace wabah::scenes
