#pragma once

#include <cstdint>
#include <vector>

#include "net/room_client.h"
#include "platform/component.h"
#include "platform/weak_ref.h"
#include "rooms/component_ref.h"

namespace wabah::platform {
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::flow {

// Checks that this peer's copy of the table is everyone's: it tells the room the digest of its
// table after each end of turn and, from time to time, after the last item it applied; the room
// compares the digests of one item. When copies differ, the facilitator's page shows which
// players' tables are not its own.
class TableCheck : public platform::Component, public net::RoomListener {
 public:
  static constexpr float kReportInterval = 5.0f;

  platform::WeakRef<platform::SceneObject> warningPanel;
  rooms::ComponentRef<platform::Text> warningText;

  // Reports the digest of the table as it stands now.
  void Report();
  void _OnCloseWarning();

  void OnTablesDiffer(uint64_t sequence, const std::vector<net::ActorNumber>& actors) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update(float dt) override;

 private:
  float sinceReport_ = 0;
  uint64_t lastReported_ = 0;
};

}  // namespace wabah::flow
