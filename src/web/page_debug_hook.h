#pragma once

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::web {

// What a page opened with ?debug=1 offers its browser tests (page_session.js puts it on
// Module.wabahDebug): the table text as wabah-bot prints it, the room connection's status, and a
// change of this page's own copy of the table that goes to no one, so a test can see a table that
// differs noticed. Without ?debug=1 every call answers nothing and changes nothing. None of it
// holds the user key.
class PageDebugHook {
 public:
  explicit PageDebugHook(platform::App& app);
  ~PageDebugHook();
  PageDebugHook(const PageDebugHook&) = delete;
  PageDebugHook& operator=(const PageDebugHook&) = delete;

  static PageDebugHook* Current();

  bool Enabled() const { return enabled_; }
  platform::App& GetApp() { return app_; }

 private:
  platform::App& app_;
  bool enabled_ = false;
};

}  // namespace wabah::web
