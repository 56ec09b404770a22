/*
 * Holds the infection-rate level and places one marker on its space. A tap only sends a request
 * through ChangeLevel; level and marker move in RPC_ChangeLevel, once the room delivers the
 * action.
 */
#include "flow/rate_level.h"

#include <string>

#include "audio/sound_manager.h"
#include "flow/track_step.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/scene.h"
#include "platform/scene_object.h"

namespace wabah::flow {

RateLevel::RateLevel() { RegisterAction("RPC_ChangeLevel", &RateLevel::RPC_ChangeLevel); }

void RateLevel::Awake() {
  if (!pv) pv = GetComponent<net::NetIdentity>();
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
  // Puts the marker on the starting space. An invalid level or an empty slot leaves it where the
  // scene has it.
  if (mark && currentLevel >= 0 && static_cast<size_t>(currentLevel) < allLevel.size() && allLevel[currentLevel]) {
    mark->SetPosition(allLevel[static_cast<size_t>(currentLevel)]->Position());
  }
}

void RateLevel::ChangeLevel(int level) {
  if (GetApp().GetInput().IsPointerOverUi()) return;
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (room && pv) room->Send(*pv, "RPC_ChangeLevel", net::ActionTarget::AllViaServerBuffered, level);
}

void RateLevel::RPC_ChangeLevel(int32_t indexLevel) {
  const int levels = static_cast<int>(allLevel.size());
  // The step is measured from the level at arrival, so a repeated request for 3 does nothing once
  // the track is at 3.
  if (!IsOneTrackStep(currentLevel, indexLevel, levels)) {
    if (indexLevel < 0 || indexLevel >= levels) {
      WriteLog("RPC_ChangeLevel ignored: level " + std::to_string(indexLevel) + " is not on the infection-rate track of " +
               std::to_string(levels) + " levels");
    }
    return;
  }
  // Without a marker or a space object only the picture lags: the level below still changes,
  // keeping the peers' tables equal.
  if (mark && allLevel[static_cast<size_t>(indexLevel)]) mark->SetPosition(allLevel[indexLevel]->Position());
  currentLevel = indexLevel;
  if (sm) sm->PlayClip(sm->risingOutbreak);
}

}  // namespace wabah::flow
