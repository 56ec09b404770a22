#pragma once

// Puts a room client on a platform App: the client lives among the App's services and its
// dispatch step is the App's message pump, so every peer (several in one test process) has its
// own client, identities and queue.

#include <cstdint>
#include <functional>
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
  // What the App's ScenePreparation says; 1 when it has none.
  double PrepareScene(int32_t sceneIndex) override;
  NetIdentity* CreateFromTemplate(const std::string& path, float x, float y, float z, ViewId view) override;
  void Destroy(NetIdentity& identity) override;
  NetIdentity* FindIdentityInScene(ViewId view) override;

 private:
  platform::App& app_;
};

// A front end that fetches what scenes show in the background (a browser, the game's pictures)
// puts one among the App's services; a scene switch for the room then waits until it reports the
// scene prepared, and the loading screen shows how far it has got.
struct ScenePreparation {
  // From 0 to 1 for the scene with this index; 1 once everything it shows is at hand.
  std::function<double(int32_t sceneIndex)> progress;
};

// Creates the App's room client over `transport` (replacing one it had) and makes it the App's
// message pump: each frame runs the client's Pump.
RoomClient& AttachRoomClient(platform::App& app, std::unique_ptr<Transport> transport);
// The App's room client; null when none was attached.
RoomClient* FindRoomClient(platform::App& app);

}  // namespace wabah::net
