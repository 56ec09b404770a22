#include "players/player_attributes.h"

#include "net/net_identity.h"
#include "platform/scene_object.h"

namespace wabah::players {

void PlayerAttributes::Awake() { pv = GetComponent<net::NetIdentity>(); }

}  // namespace wabah::players
