#include "server/core/retained_log.h"

#include <algorithm>

namespace wabah::server {

void RetainedLog::RemoveCreatedBy(net::ActorNumber owner) {
  std::erase_if(entries_, [owner](const Entry& entry) { return entry.viewOwner == owner; });
}

}  // namespace wabah::server
