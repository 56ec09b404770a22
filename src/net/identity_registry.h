#pragma once

#include <unordered_map>

#include "net/wire_messages.h"
#include "platform/weak_ref.h"

namespace wabah::platform {
class Component;
}  // namespace wabah::platform

namespace wabah::net {

class NetIdentity;
class RoomHost;

// The networked identities a room client has met, by view. NetIdentity registers itself when it
// wakes up; a lookup falls back to the loaded scene for one that has not. Entries are weak, so an
// object destroyed without telling anyone is never reached.
class IdentityRegistry {
 public:
  explicit IdentityRegistry(RoomHost& host) : host_(host) {}

  void Register(NetIdentity& identity);
  void Unregister(NetIdentity& identity);
  NetIdentity* Find(ViewId view);
  // Destroys the created objects of `owner`, or of everybody when `owner` is 0, in creation order
  // so that every peer destroys (and logs) alike.
  void DestroyCreatedObjects(ActorNumber owner);

 private:
  RoomHost& host_;
  std::unordered_map<ViewId, platform::WeakRef<platform::Component>> identities_;
};

}  // namespace wabah::net
