/*
 * Ties an object to the room client of its App: waking up registers it there, control of it is
 * judged from the client's current room, and an invoked action reports a missing handler apart
 * from arguments that do not fit.
 */
#include "net/net_identity.h"

#include "net/app_room_host.h"
#include "net/room_client.h"
#include "platform/scene_object.h"

namespace wabah::net {

bool NetIdentity::IsMine() const {
  const RoomClient* room = FindRoomClient(GetApp());
  if (!room || !room->InRoom()) return false;
  return IsSceneObject() ? room->IsMasterClient() : Creator() == room->LocalActor();
}

NetIdentity::InvokeResult NetIdentity::Invoke(std::string_view name, const ActionArgs& args) {
  platform::ActionHandler handler = Object().FindAction(name);
  if (!handler) return InvokeResult::NoHandler;
  return handler(args) ? InvokeResult::Ran : InvokeResult::ArgumentsMismatch;
}

void NetIdentity::Awake() {
  if (RoomClient* room = FindRoomClient(GetApp())) room->Register(*this);
}

}  // namespace wabah::net
