/*
 * Listens to the room while enabled and, at intervals, sends it a digest of the local table if the
 * last applied item is not the one last reported. Update decides when, Report builds and sends,
 * and the room's answer arrives in OnTablesDiffer. Every peer that gets the answer logs it, but
 * only the room master's goes on to open the warning panel.
 */
#include "flow/table_check.h"

#include <string>

#include "flow/game_table.h"
#include "net/app_room_host.h"
#include "platform/app.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "rooms/plain_text.h"
#include "rooms/room_controller.h"

namespace wabah::flow {
namespace {

constexpr rooms::TextLimit kShownNickname{20, 32};

}  // namespace

void TableCheck::OnEnable() {
  if (net::RoomClient* client = net::FindRoomClient(GetApp())) client->AddListener(*this);
}

void TableCheck::OnDisable() {
  if (net::RoomClient* client = net::FindRoomClient(GetApp())) client->RemoveListener(*this);
}

void TableCheck::Update(float dt) {
  sinceReport_ += dt;
  if (sinceReport_ < kReportInterval) return;
  sinceReport_ = 0;
  const net::RoomClient* client = net::FindRoomClient(GetApp());
  // A quiet room's peers all stand at the same item: that is when their reports meet.
  if (client && client->LastAppliedItem() != lastReported_) Report();
}

void TableCheck::Report() {
  net::RoomClient* client = net::FindRoomClient(GetApp());
  if (!client) return;
  const std::optional<std::string> table = GameTableJson(GetApp());
  if (!table) return;
  // The item is remembered only when the client accepts the report, so a refused one is tried
  // again at the next interval.
  if (client->ReportTableDigest(TableDigest(*table))) lastReported_ = client->LastAppliedItem();
}

void TableCheck::OnTablesDiffer(uint64_t sequence, const std::vector<net::ActorNumber>& actors) {
  const net::RoomClient* client = net::FindRoomClient(GetApp());
  std::string names;
  for (net::ActorNumber actor : actors) {
    const net::Player* player = client ? client->FindPlayer(actor) : nullptr;
    // An actor the client no longer finds is shown by number: for actors 3 and 5 with only 3
    // found, names becomes "NAME, #5".
    const std::string name =
        player ? rooms::PlainText(player->nickname, kShownNickname) : "#" + std::to_string(actor);
    names += (names.empty() ? "" : ", ") + name;
  }
  WriteLog("The tables of " + names + " differ from the others' after item " + std::to_string(sequence));
  const rooms::RoomController* controller = rooms::RoomController::room(GetApp());
  if (!controller || !controller->isRoomMaster) return;
  if (platform::Text* text = warningText.Get()) {
    text->SetText(
        "Meja permainan di perangkat " + names +
        " tidak sama dengan mejamu. Minta pemain itu memuat ulang halaman agar mejanya disusun lagi.");
  }
  if (platform::SceneObject* panel = warningPanel.Get()) panel->SetActive(true);
}

void TableCheck::_OnCloseWarning() {
  if (platform::SceneObject* panel = warningPanel.Get()) panel->SetActive(false);
}

}  // namespace wabah::flow
