/*
 * Files live objects under their views and checks an entry again whenever it is used. Registration
 * lets the first live holder of a view keep it, and lookup drops a stale entry, then asks the host
 * to search the scene and caches what it finds. Destroying created objects sweeps dead entries on
 * the way, then unregisters and destroys the matches in rising view order.
 */
#include "net/identity_registry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "net/net_identity.h"
#include "net/room_client.h"

namespace wabah::net {
namespace {

NetIdentity* Live(const platform::WeakRef<platform::Component>& ref) {
  platform::Component* component = ref.Get();
  return component && !component->IsDestroyed() ? static_cast<NetIdentity*>(component) : nullptr;
}

}  // namespace

void IdentityRegistry::Register(NetIdentity& identity) {
  const ViewId view = identity.View();
  if (view == 0) return;
  auto it = identities_.find(view);
  if (it != identities_.end()) {
    NetIdentity* known = Live(it->second);
    if (known == &identity) return;
    // A holder that died or has since been given another view loses its place to the newcomer.
    if (known && known->View() == view) {
      host_.Log("Two identities share view " + std::to_string(view) + "; actions go to the first");
      return;
    }
  }
  identities_.insert_or_assign(view, identity.Ref());
}

void IdentityRegistry::Unregister(NetIdentity& identity) {
  auto it = identities_.find(identity.View());
  // Comparing pointers keeps a second object with the same view from removing the first one's
  // entry.
  if (it != identities_.end() && it->second.Get() == &identity) identities_.erase(it);
}

NetIdentity* IdentityRegistry::Find(ViewId view) {
  if (view == 0) return nullptr;
  auto it = identities_.find(view);
  if (it != identities_.end()) {
    NetIdentity* known = Live(it->second);
    if (known && known->View() == view) return known;
    identities_.erase(it);
  }
  NetIdentity* found = host_.FindIdentityInScene(view);
  if (found) identities_.insert_or_assign(view, found->Ref());
  return found;
}

void IdentityRegistry::DestroyCreatedObjects(ActorNumber owner) {
  // Collected first, because Unregister erases from identities_ and would invalidate the loop's
  // iterator.
  std::vector<NetIdentity*> doomed;
  for (auto it = identities_.begin(); it != identities_.end();) {
    NetIdentity* identity = Live(it->second);
    if (!identity) {
      it = identities_.erase(it);
      continue;
    }
    if (it->first >= kFirstCreatedView && identity->View() == it->first &&
        (owner == 0 || identity->Creator() == owner)) {
      doomed.push_back(identity);
    }
    ++it;
  }
  std::sort(doomed.begin(), doomed.end(),
            [](NetIdentity* a, NetIdentity* b) { return a->View() < b->View(); });
  for (NetIdentity* identity : doomed) {
    Unregister(*identity);
    host_.Destroy(*identity);
  }
}

}  // namespace wabah::net
