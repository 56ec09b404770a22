/*
 * Scans the whole map by address, since one component can be registered under several types.
 */
#include "platform/static_registry.h"

namespace wabah::platform {

void StaticRegistry::Forget(const Component& component) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second == &component) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace wabah::platform
