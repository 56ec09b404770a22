#pragma once

#include <chrono>
#include <string>

#include "net/room_client.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::web {

class WebFrontEnd;

// Brings a page that comes back (shown again, restored from the back-forward cache, back online,
// resumed after being frozen) back into its room at once: the page tells it (page_session.js),
// and the room connection is tested then with a ping that must be answered within kBackDeadline.
// A connection that the page lost while it was away, or that fails the test, reconnects and
// rejoins, resuming its table, without waiting for the reconnect watcher's next interval.
//
// It tells the page when the game is back in its room with everything it missed, so the page's
// tests and measurements can read how long a return took.
class PageLifecycle final : public net::RoomListener {
 public:
  static constexpr std::chrono::milliseconds kBackDeadline{1000};

  PageLifecycle(platform::App& app, WebFrontEnd& frontEnd);
  ~PageLifecycle() override;
  PageLifecycle(const PageLifecycle&) = delete;
  PageLifecycle& operator=(const PageLifecycle&) = delete;

  // The page came back at page time `nowMs` because of `why` (the page event's name).
  void Back(const std::string& why, double nowMs);

  void OnCaughtUp() override;

 private:
  platform::App& app_;
  WebFrontEnd& frontEnd_;
};

}  // namespace wabah::web
