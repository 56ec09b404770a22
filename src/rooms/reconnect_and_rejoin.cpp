#include "rooms/reconnect_and_rejoin.h"

#include "platform/app.h"

namespace wabah::rooms {

ReconnectAndRejoin* ReconnectAndRejoin::reconnectAndRejoin(platform::App& app) {
  return app.GetStatics().Get<ReconnectAndRejoin>();
}

void ReconnectAndRejoin::Awake() {
  ReconnectAndRejoin* older = reconnectAndRejoin(GetApp());
  if (older && older != this) older->Object().Destroy();
  GetApp().GetStatics().Set(this);
  Object().DontDestroyOnLoad();
}

}  // namespace wabah::rooms
