#include "web/sign_in_settings.h"

#include <emscripten/val.h>

#include "web/web_front_end.h"

namespace wabah::web {

std::string SignInBaseUrl() {
  const std::string asked = PageQueryParameter("signin");
  if (asked == "off") return {};
  if (!asked.empty()) return asked.back() == '/' ? asked : asked + "/";
  const emscripten::val offered = emscripten::val::module_property("wabahSignIn");
  if (!offered.isTrue()) return {};
  // The folder the page came from, so that a server behind a path prefix keeps working.
  return emscripten::val::global("URL").new_(std::string("."), emscripten::val::global("location")["href"])["href"]
      .as<std::string>();
}

bool TutorialWanted() {
  if (PageQueryParameter("tutorial") == "off") return false;
  const emscripten::val setting = emscripten::val::global("wabahTutorial");
  return !(setting.isFalse());
}

}  // namespace wabah::web
