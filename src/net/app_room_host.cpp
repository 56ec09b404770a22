/*
 * Lets the room client act on the app: it writes log lines, loads scenes, and creates, finds and
 * destroys networked objects by view. AttachRoomClient stores host and client together among the
 * app's services and has the message pump drive the client; FindRoomClient looks them up there and
 * gives null before that.
 */
#include "net/app_room_host.h"

#include <chrono>

#include "net/net_identity.h"
#include "platform/app.h"

namespace wabah::net {

void AppRoomHost::Log(std::string_view line) { app_.GetLog().Write(std::string(line)); }

void AppRoomHost::LoadScene(int32_t sceneIndex) { app_.LoadScene(sceneIndex); }

double AppRoomHost::PrepareScene(int32_t sceneIndex) {
  const ScenePreparation* preparation = app_.GetServices().Find<ScenePreparation>();
  // Without a preparation service, or with one that has no progress function, the answer is 1.0 at
  // once.
  return preparation && preparation->progress ? preparation->progress(sceneIndex) : 1.0;
}

NetIdentity* AppRoomHost::CreateFromTemplate(const std::string& path, float x, float y, float z, ViewId view) {
  if (!app_.GetPrefabs().Has(path)) return nullptr;
  // Held in one batch so the identity knows its view before any component of the copy wakes.
  platform::Scene::BuildBatch batch(app_.GetScene());
  platform::SceneObject* object = app_.GetPrefabs().Create(path, {x, y, z});
  if (!object) return nullptr;
  NetIdentity* identity = object->GetComponent<NetIdentity>();
  // A template need not carry an identity of its own; one is added so that each copy can be found
  // by its view.
  if (!identity) identity = &object->AddComponent<NetIdentity>();
  identity->SetView(view);
  return identity;
}

void AppRoomHost::Destroy(NetIdentity& identity) { identity.Object().Destroy(); }

NetIdentity* AppRoomHost::FindIdentityInScene(ViewId view) {
  NetIdentity* found = nullptr;
  app_.GetScene().ForEachObject(platform::FindInactive::Include, [&](platform::SceneObject& object) {
    // Objects and identities already destroyed are passed over, so the view is not matched to one
    // on its way out. Returning false ends the walk at the first match.
    if (object.IsDestroyed()) return true;
    for (NetIdentity* identity : object.GetComponents<NetIdentity>()) {
      if (identity->View() == view && !identity->IsDestroyed()) {
        found = identity;
        return false;
      }
    }
    return true;
  });
  return found;
}

namespace {

// The room client and the host it talks to, kept together among the App's services.
struct AppRoom {
  // Members are built in declaration order and destroyed in reverse, so host must stay declared
  // before client: the client is handed a finished host that outlives it.
  AppRoom(platform::App& app, std::unique_ptr<Transport> transport) : host(app), client(std::move(transport), host) {}
  AppRoomHost host;
  RoomClient client;
};

// The client's time counts from the app's start, not from the wall clock: 2.5 seconds in, it is
// 2.5 seconds past the TimePoint's zero.
TimePoint FrameTime(const platform::App& app) {
  const std::chrono::duration<double> sinceStart(app.GetClock().TimeSinceStart());
  return TimePoint{} + std::chrono::duration_cast<TimePoint::duration>(sinceStart);
}

}  // namespace

RoomClient& AttachRoomClient(platform::App& app, std::unique_ptr<Transport> transport) {
  RoomClient& client = app.GetServices().Emplace<AppRoom>(app, std::move(transport)).client;
  // The pump keeps references to the app and the client, so both must live as long as it can be
  // called.
  app.SetMessagePump([&app, &client] { client.Pump(FrameTime(app)); });
  return client;
}

RoomClient* FindRoomClient(platform::App& app) {
  AppRoom* room = app.GetServices().Find<AppRoom>();
  return room ? &room->client : nullptr;
}

}  // namespace wabah::net
