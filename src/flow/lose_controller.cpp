/*
 * Decides whether the game is lost and shows the cause with the play time. CheckLose tests the
 * causes on this peer's own table; for each one found, Lose writes the texts at once and, on the
 * room master, sends the matching action. When that action arrives, its RPC method only rewrites
 * the texts. The music, the result frame and the lost flag belong to CheckLose, so a received
 * action alone does not mark the game as lost.
 */
#include "flow/lose_controller.h"

#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "flow/outbreak_level.h"
#include "flow/player_deck_link.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "players/player_all.h"
#include "rooms/room_controller.h"

namespace wabah::flow {

LoseController::LoseController() {
  // These names must equal the strings that CheckLose hands to Lose, since an action is sent by
  // name.
  RegisterAction("RPC_SyncCubeLose", &LoseController::RPC_SyncCubeLose);
  RegisterAction("RPC_SyncPlayerCardLose", &LoseController::RPC_SyncPlayerCardLose);
  RegisterAction("RPC_SyncOutbreakLose", &LoseController::RPC_SyncOutbreakLose);
}

void LoseController::Awake() {
  // Only empty links are looked up, so one set beforehand is kept. The deck link and the text
  // fields are not searched for here.
  if (!pa) pa = FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include);
  if (!obl) obl = FindObjectOfType<OutbreakLevel>(platform::FindInactive::Include);
  if (!sm) sm = FindObjectOfType<audio::SoundManager>(platform::FindInactive::Include);
  if (!pv) pv = GetComponent<net::NetIdentity>();
  if (!pr) pr = rooms::RoomController::room(GetApp());
}

std::string LoseController::Message(Cause cause, const std::string& time) {
  const std::string head = "SIAPAPUN TIDAK INGIN MENYERAH\nbersama - sama selama " + time + ",\n";
  switch (cause) {
    case Cause::Cubes:
      return head +
             "pergerakan dan strategi kita\nbelum dapat menghentikan\npenyebaran suatu penyakit\ndan kitapun tidak "
             "lagi bisa\nberbuat apa - apa.";
    case Cause::PlayerCards:
      return head +
             "namun pencegahan, penelitian, serta\nkerjasama kita masih belum cukup.\nsemua kesempatan sudah "
             "diupayakan\ndengan maksimal, \nkita sudah kehabisan langkah.";
    case Cause::Outbreaks:
      return head + "namun wabah terlalu cepat\nmenyebar, dan semakin meluas\nmendahului segala strategi kita.\n";
  }
  return head;
}

void LoseController::CheckLose() {
  // One colour at zero is enough. A roster, deck or track that is missing counts as not run out,
  // so it cannot cause a defeat.
  const bool cubesOut = pa && (pa->amountBlackCube <= 0 || pa->amountBlueCube <= 0 || pa->amountRedCube <= 0 ||
                               pa->amountYellowCube <= 0);
  const bool deckOut = ced && ced->CardsLeftToDraw() <= 0;
  const bool outbreaksOut = obl && obl->currentLevel >= kOutbreakDefeatLevel;
  if (!cubesOut && !deckOut && !outbreaksOut) return;
  // A defeat is handled once: later checks must not restart the music or send the time again.
  if (lose_) return;
  const GameManager* gm = GameManager::instance(GetApp());
  // The time is read once, so that all causes found in this check carry the same text.
  const std::string time = gm ? gm->ClockText() : GameManager::TimeString(0);
  // In this order, so that the last cause's message stays.
  if (cubesOut) Lose(Cause::Cubes, "RPC_SyncCubeLose", time);
  if (deckOut) Lose(Cause::PlayerCards, "RPC_SyncPlayerCardLose", time);
  if (outbreaksOut) Lose(Cause::Outbreaks, "RPC_SyncOutbreakLose", time);
  if (sm) sm->PlayClip(sm->loseMusic);
  if (frameResult) frameResult->SetActive(true);
  lose_ = true;
}

void LoseController::Lose(Cause cause, const char* action, const std::string& time) {
  ShowTexts(cause, time);
  // The room master's time is everybody's; a page rebuilding the table has it in the history.
  net::RoomClient* room = net::FindRoomClient(GetApp());
  // Each peer has just shown its own clock's time; the master's action then replaces it with the
  // common one. Only one peer may send, or the times would overwrite each other.
  if (pr && pr->isRoomMaster && room && !room->IsReplaying() && pv) {
    room->Send(*pv, action, net::ActionTarget::AllViaServerBuffered, time);
  }
}

void LoseController::ShowTexts(Cause cause, const std::string& time) {
  if (loseMessage) loseMessage->SetText(Message(cause, time));
  if (durationText) durationText->SetText(GameManager::DurationText(time));
}

void LoseController::RPC_SyncCubeLose(const std::string& time) { ShowTexts(Cause::Cubes, time); }
void LoseController::RPC_SyncPlayerCardLose(const std::string& time) { ShowTexts(Cause::PlayerCards, time); }
void LoseController::RPC_SyncOutbreakLose(const std::string& time) { ShowTexts(Cause::Outbreaks, time); }

}  // namespace wabah::flow
