#include "help/components_to_disable.h"

#include "net/net_identity.h"
#include "platform/scene_object.h"

namespace wabah::help {

void ComponentsToDisable::Start() {
  const auto* identity = GetComponent<net::NetIdentity>();
  if (!identity) {
    WriteLog("ComponentsToDisable: the object " + Object().Name() + " has no networked identity");
    return;
  }
  if (identity->IsMine()) return;
  for (platform::Component* component : componentsToDisable) {
    // Only this object's own components: anything else is a wrong list, not ours to remove.
    if (component && component->IsAttached() && &component->Object() == &Object()) Object().RemoveComponent(*component);
  }
  componentsToDisable.clear();
}

}  // namespace wabah::help
