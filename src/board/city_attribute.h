#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"

namespace wabah::platform {
class Camera;
class SceneObject;
class WorldText;
}  // namespace wabah::platform

namespace wabah::players {
class PlayerAll;
}  // namespace wabah::players

namespace wabah::help {
class ItemToggle;
}  // namespace wabah::help

namespace wabah::board {

class CityChangePanel;

// Where the board keeps one entry per colour (the panel's frame and hospital pictures, the
// hospital locations), the entry of a cityColor is: "Blue" 0, "Black" 1, "Red" 2, "Yellow" 3.
inline constexpr int kColorCount = 4;
// The colour index of a cityColor string; none for anything but the four names.
std::optional<int> ColorIndexOf(std::string_view cityColor);

// The record of one city on the board: its name, colour and kind, its cubes of the four colours,
// its hospital and the spots where pawns stand, with the board objects that show them. Tapping
// the city opens the city panel on it; resting the pointer on it shows the hover summary of its
// cubes. The scene builder sets every reference below before the first frame, except the three
// the city looks up itself (mainCamera, pa, it); the city's counts change only through the
// panel's cube operations and the infection setup.
class CityAttribute : public platform::Component {
 public:
  // Taken from the scene object's name at start-up.
  std::string cityName;
  // The hover label group, shown while the pointer rests on the city.
  platform::SceneObject* hoverName = nullptr;
  platform::WorldText* cityNameWow = nullptr;
  // "Yellow", "Red", "Blue" or "Black".
  std::string cityColor;
  int yellowCube = 0;
  int blackCube = 0;
  int blueCube = 0;
  int redCube = 0;
  // Cube markers, each shown while its count is above 0.
  platform::SceneObject* yellowCubeGO = nullptr;
  platform::SceneObject* blackCubeGO = nullptr;
  platform::SceneObject* blueCubeGO = nullptr;
  platform::SceneObject* redCubeGO = nullptr;
  // Places for cube markers; nothing reads them.
  std::vector<platform::SceneObject*> positionCube;
  // Shown while `hospital` is true.
  platform::SceneObject* hospitalGO = nullptr;
  // Count labels beside the cube markers.
  platform::WorldText* yellowQty = nullptr;
  platform::WorldText* blackQty = nullptr;
  platform::WorldText* blueQty = nullptr;
  platform::WorldText* redQty = nullptr;
  bool hospital = false;
  // By role number: the pawn of role r stands in this city.
  std::vector<bool> playerAvailableBool;
  // By turn index: where the pawn of role player k stands in this city.
  std::vector<platform::SceneObject*> playerSpots;
  // Shown when the city is tapped; nothing here hides it again.
  platform::SceneObject* layarMuncul = nullptr;
  CityChangePanel* ccp = nullptr;
  // The region and lane panels, hidden when a city is tapped.
  platform::SceneObject* regionChangePanel = nullptr;
  platform::SceneObject* laneChangePanel = nullptr;
  // Looked up at start-up once the scene has one; nothing reads it.
  help::ItemToggle* it = nullptr;
  platform::Camera* mainCamera = nullptr;
  // The roster, looked up at start-up; nothing of the city reads it.
  players::PlayerAll* pa = nullptr;
  // "Harbour" marks a harbour city; no other value is tested.
  std::string cityType;
  // Highlight shown by the infection setup.
  platform::SceneObject* glow = nullptr;
  // The hover label's count texts and their entries.
  platform::WorldText* hoverYellow = nullptr;
  platform::WorldText* hoverBlack = nullptr;
  platform::WorldText* hoverBlue = nullptr;
  platform::WorldText* hoverRed = nullptr;
  platform::SceneObject* hoverYellowGO = nullptr;
  platform::SceneObject* hoverBlackGO = nullptr;
  platform::SceneObject* hoverBlueGO = nullptr;
  platform::SceneObject* hoverRedGO = nullptr;
  // The index in the panel's allCity, set by the panel at start-up; -1 until then.
  int id = -1;

 protected:
  void Awake() override;
  // The tap passes the board tap gate, then opens the panel on this city with the camera on it.
  void OnTap() override;
  void OnHover() override;
  void OnHoverExit() override;
};

}  // namespace wabah::board
