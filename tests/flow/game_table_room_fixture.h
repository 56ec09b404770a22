#pragma once

// Multi-peer tests of the game table: a room master and three role players go through the real
// menu scene and start, and enter the small game table of game_table_scene.h in place of the
// game scene. The room master's role order is fixed, so that turn index k has role kRoleOrder[k] on
// every peer.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "flow/game_table_scene.h"
#include "rooms/menu_room_fixture.h"

namespace wabah::tabletest {

using harness::Peer;
using roomtest::Lines;

inline const std::vector<int> kRoleOrder{3, 0, 6, 1, 5, 2, 4};
// The starting city of every pawn (lastTownId of the seat memory).
inline constexpr int kStartingCity = 1;

class GameTableRoomTest : public roomtest::MenuRoomTest {
 protected:
  GameTableRoomTest() { config.lastTownId = kStartingCity; }

  // Ana is the room master; Budi, Citra and Dewi hold turn indices 0, 1 and 2.
  std::vector<Peer*> StartedTable() {
    auto peers = WaitingRoom({"Ana", "Budi", "Citra", "Dewi"});
    for (Peer* peer : peers) {
      peer->App().GetSceneManager().Register(config.multiplayerScene,
                                             [](platform::App& app) { BuildTable(app); });
    }
    roomtest::Controller(*peers[0]).roles = kRoleOrder;
    roomtest::Press(*peers[0], "StartButton");
    harness.Settle();
    for (Peer* peer : peers) {
      EXPECT_TRUE(InGameScene(*peer)) << peer->Name() << " is not at the table";
      EXPECT_EQ(roomtest::Pawns(*peer).size(), 4u) << peer->Name();
    }
    return peers;
  }

  static Table TableOf(Peer& peer) { return Table(peer.App()); }
  static flow::GameManager& Manager(Peer& peer) { return *flow::GameManager::instance(peer.App()); }
  static bool IsShownOn(Peer& peer, platform::SceneObject* object) {
    return object && object->IsActiveInHierarchy() && &object->GetApp() == &peer.App();
  }

  // The peer's own pawn record.
  static players::PlayerAttributes* OwnRecord(Peer& peer) {
    for (auto* record :
         peer.App().GetScene().FindObjectsOfType<players::PlayerAttributes>(platform::FindInactive::Include)) {
      if (record->pv && record->pv->IsMine()) return record;
    }
    return nullptr;
  }
};

}  // namespace wabah::tabletest
