#pragma once

#include <cstdint>
#include <vector>

#include "board/view_memory.h"
#include "platform/component.h"
#include "platform/vector3.h"

namespace wabah::platform {
class Camera;
class Image;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::players {
class PlayerAll;
}  // namespace wabah::players

namespace wabah::audio {
class SoundManager;
}  // namespace wabah::audio

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::board {

class RegionAttribute;

// The one region panel of the game scene: it shows the region tapped last and carries the controls
// that put a water-purification token into the region from the roster's supply, take one back, and
// place or remove the single prevention token. Every change is a table change: it runs on every
// peer in the room's order (AllViaServerBuffered on `pv`), and each handler decides from that
// peer's own supply and board. Region ids that arrive in an action are checked.
//
// The component sits on an object that stays active while the panel is hidden; `panel` is the part
// that is shown and hidden.
class RegionChangePanel : public platform::Component {
 public:
  static constexpr int kMaxWaterSupply = 14;

  RegionChangePanel();

  // The shown region's name.
  platform::Text* regionNamePanel = nullptr;
  platform::Text* waterPurifyQtyUI = nullptr;
  // Where the token rests while no region holds it; taken from its position at start-up.
  platform::Vector3 preventionTokenOriginPosition;
  platform::SceneObject* preventionToken = nullptr;
  bool isPreventionPlaced = false;
  // The panel's token icon, shown when the shown region holds the token.
  platform::Image* preventionTokenUI = nullptr;
  RegionAttribute* currentTokenPos = nullptr;
  RegionAttribute* activeRegion = nullptr;
  players::PlayerAll* pa = nullptr;
  net::NetIdentity* pv = nullptr;
  // Every region in the same order on every peer: the index is the region id.
  std::vector<RegionAttribute*> allregion;
  input::GestureDetector* gd = nullptr;
  platform::SceneObject* panel = nullptr;
  platform::Camera* mainCamera = nullptr;

  void _OnOpenRegionChangePanel();
  // Hides the panel and returns the camera to the view the region tap left.
  void _OnCloseRegionChangePanel();
  // The view before a region tap focused the camera (see ViewMemory).
  void RememberView(const platform::Camera& camera);
  // The tap on `region`: the panel shows it.
  void ShowRegion(RegionAttribute& region);

  void _OnAddWaterPurify();
  void _OnRemoveWaterPurify();
  // Send only a move the token can make: into a region that does not hold it, out of one that does.
  void _OnAddPreventionToken();
  void _OnRemovePreventionToken();

  // Handlers, on every peer in the room's order. A token needs a supply of at least 1; one is taken
  // back only while the supply is at most 13 and the region holds one.
  void RPC_AddPurifyWater(int32_t activeRegionId);
  void RPC_RemovePurifyWater(int32_t activeRegionId);
  void RPC_AddPreventionToken(int32_t currentTokenPositionId, int32_t activeRegionId);
  void RPC_RemovePreventionToken(int32_t currentTokenPositionId, int32_t activeRegionId);

 protected:
  void Awake() override;

 private:
  RegionAttribute* RegionOf(int32_t id, const char* action);
  // The sender's view of where the token stands: its region's id, or -1 at rest.
  int32_t TokenPositionId() const;
  template <class... Args>
  void SendAction(const char* action, Args... args);
  void ShowSupply();

  ViewMemory view_;
};

}  // namespace wabah::board
