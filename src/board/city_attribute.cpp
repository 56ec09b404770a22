#include "board/city_attribute.h"

#include <array>
#include <string>

#include "board/city_change_panel.h"
#include "input/board_tap_gate.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/world_text.h"
#include "players/player_all.h"

namespace wabah::board {

namespace {

// The orthographic size the camera closes in to when a city is tapped.
constexpr float kFocusSize = 5;
constexpr float kCameraZ = -10;

void SetShown(platform::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

std::optional<int> ColorIndexOf(std::string_view cityColor) {
  static constexpr std::array<std::string_view, kColorCount> kNames{"Blue", "Black", "Red", "Yellow"};
  for (int i = 0; i < kColorCount; ++i) {
    if (kNames[i] == cityColor) return i;
  }
  return std::nullopt;
}

void CityAttribute::Awake() {
  // In Awake rather than Start: other controllers find cities by name and reach the camera
  // through them in their own start-up.
  if (!mainCamera) mainCamera = FindObjectOfType<platform::Camera>();
  if (!pa) pa = FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include);
  cityName = Object().Name();
  if (cityNameWow) cityNameWow->SetText(cityName);
}

void CityAttribute::OnTap() {
  if (!ccp || !input::BoardTapGate(ccp->gd)) return;
  SetShown(layarMuncul, true);
  if (mainCamera) {
    ccp->RememberView(*mainCamera);
    const platform::Vector3 at = Object().Position();
    mainCamera->SetOrthographicSize(kFocusSize);
    // The city goes where the panel leaves the board free, with its neighbours around it.
    const float width = static_cast<float>(mainCamera->PixelWidth());
    const float height = static_cast<float>(mainCamera->PixelHeight());
    const float unit = mainCamera->WorldPerPixel();
    const bool wide = width >= height;
    const float dx = wide ? ccp->focusShift.wide * width * unit : 0;
    const float dy = wide ? 0 : ccp->focusShift.tall * height * unit;
    mainCamera->SetPosition({at.x + dx, at.y - dy, kCameraZ});
  }
  SetShown(regionChangePanel, false);
  SetShown(laneChangePanel, false);
  ccp->ShowCity(*this);
}

void CityAttribute::OnHover() {
  SetShown(hoverName, true);
  struct Entry {
    int count;
    platform::SceneObject* entry;
    platform::WorldText* text;
  };
  for (const Entry& e : {Entry{yellowCube, hoverYellowGO, hoverYellow}, Entry{blueCube, hoverBlueGO, hoverBlue},
                         Entry{blackCube, hoverBlackGO, hoverBlack}, Entry{redCube, hoverRedGO, hoverRed}}) {
    if (e.count <= 0) {
      SetShown(e.entry, false);
      continue;
    }
    SetShown(e.entry, true);
    if (e.text) e.text->SetText(std::to_string(e.count));
  }
}

void CityAttribute::OnHoverExit() { SetShown(hoverName, false); }

}  // namespace wabah::board
