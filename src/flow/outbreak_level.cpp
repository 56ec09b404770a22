/*
 * Holds the outbreak level and shows it through the opacity of the level pictures. ChangeLevel
 * alters nothing itself: it sends a request to the room, and RPC_ChangeLevel moves the level when
 * the action arrives, judged against the level held at that moment.
 */
#include "flow/outbreak_level.h"

#include <string>

#include "audio/sound_manager.h"
#include "flow/track_step.h"
#include "input/gesture_detector.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/scene.h"
#include "platform/sprite.h"

namespace wabah::flow {
namespace {

void SetOpacity(platform::Sprite* sprite, float opacity) {
  if (!sprite) return;
  platform::Color color = sprite->GetColor();
  color.a = opacity;
  sprite->SetColor(color);
}

}  // namespace

OutbreakLevel::OutbreakLevel() { RegisterAction("RPC_ChangeLevel", &OutbreakLevel::RPC_ChangeLevel); }

void OutbreakLevel::Awake() {
  if (!pv) pv = GetComponent<net::NetIdentity>();
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
  ShowLevel();
}

void OutbreakLevel::ShowLevel() {
  // A currentLevel outside the list leaves every picture transparent.
  for (size_t i = 0; i < allLevel.size(); ++i) SetOpacity(allLevel[i], static_cast<int>(i) == currentLevel ? 1 : 0);
}

void OutbreakLevel::ChangeLevel(int level) {
  if (GetApp().GetInput().IsPointerOverUi()) return;
  net::RoomClient* room = net::FindRoomClient(GetApp());
  if (room && pv) room->Send(*pv, "RPC_ChangeLevel", net::ActionTarget::AllViaServerBuffered, level);
}

void OutbreakLevel::RPC_ChangeLevel(int32_t myLevel) {
  const int levels = static_cast<int>(allLevel.size());
  // Two players may ask for the same step. At level 2, the first request for 3 moves the track;
  // the second finds it at 3 and is dropped without a log line.
  if (!IsOneTrackStep(currentLevel, myLevel, levels)) {
    if (myLevel < 0 || myLevel >= levels) {
      WriteLog("RPC_ChangeLevel ignored: level " + std::to_string(myLevel) + " is not on the outbreak track of " +
               std::to_string(levels) + " levels");
    }
    return;
  }
  // The old picture is hidden while currentLevel still holds its index.
  SetOpacity(allLevel[static_cast<size_t>(currentLevel)], 0);
  SetOpacity(allLevel[static_cast<size_t>(myLevel)], 1);
  currentLevel = myLevel;
  if (sm) sm->PlayClip(sm->risingOutbreak);
}

}  // namespace wabah::flow
