/*
 * Keeps one settings object per run: the first to wake registers itself, and a later one destroys
 * its own object, leaving that registration untouched.
 */
#include "rooms/multiplayer_settings.h"

#include "platform/app.h"

namespace wabah::rooms {

MultiplayerSettings* MultiplayerSettings::multiplayerSettings(platform::App& app) {
  return app.GetStatics().Get<MultiplayerSettings>();
}

void MultiplayerSettings::Awake() {
  MultiplayerSettings* first = multiplayerSettings(GetApp());
  if (first && first != this) {
    Object().Destroy();
    return;
  }
  GetApp().GetStatics().Set(this);
  Object().DontDestroyOnLoad();
}

}  // namespace wabah::rooms
