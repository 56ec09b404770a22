#pragma once

// Puts a room client on a platform App: the client lives among the App's services and its
// dispatch step is the App's message pump, so every peer (several in one test process) has its
// own client, identities and queue.

#include <memory>

#include "net/room_client.h"

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::net {

// The App's side of what the room client needs: its log, scene manager, scene and prefabs.
class AppRoomHost final : public RoomHost {
 public:
  explicit AppRoomHost(platform::App& app) : app_(app) {}

  void Log(std::string_view line) override;
  void LoadScene(int32_t sceneIndex) override;
  NetIdentity* CreateFromTemplate(const std::string& path, float x, float y, float z, ViewId view) override;
  void Destroy(NetIdentity& identity) override;
  NetIdentity* FindIdentityInScene(ViewId view) override;

 private:
  platform::App& app_;
};

// Creates the App's room client over `transport` (replacing one it had) and makes it the App's
// message pump: each frame it polls the transport and dispatches every queued item in order.
RoomClient& AttachRoomClient(platform::App& app, std::unique_ptr<Transport> transport);
// The App's room client; null when none was attached.
RoomClient* FindRoomClient(platform::App& app);

}  // namespace wabah::net
