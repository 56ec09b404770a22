#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/city_attribute.h"
#include "board/turn_link.h"
#include "board/view_memory.h"
#include "platform/component.h"
#include "platform/vector3.h"
#include "players/city_panel_link.h"

namespace wabah::platform {
class Button;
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

namespace wabah::rooms {
class RoomController;
}  // namespace wabah::rooms

namespace wabah::audio {
class SoundManager;
}  // namespace wabah::audio

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::board {

// The one city panel of the game scene: it shows the city tapped last and carries the controls
// that change it. Every cube change made from the panel is a room-wide action ("RPC_YellowPlus"
// and its seven twins, to All on `pv`) carrying the city's id; each peer's handler decides from
// its own counts and supplies and moves at most one cube between the city and the roster's
// supply, so for each colour the cubes on the board plus the supply stay constant.
//
// The component sits on an object that stays active while the panel is hidden, so that its
// start-up runs and its handlers are reached whether the panel shows or not; `panel` is the part
// that is shown and hidden. The scene builder sets every reference except the four looked up at
// start-up (pv, pr, sm, gd), and binds the controls to the _On operations.
class CityChangePanel : public platform::Component, public players::CityPanelLink {
 public:
  CityChangePanel();

  net::NetIdentity* pv = nullptr;
  // The local pawn record; set by that record when it is created.
  players::PlayerAttributes* patt = nullptr;
  rooms::RoomController* pr = nullptr;
  // Written once by the local pawn record.
  platform::Text* ownerText = nullptr;
  platform::Text* cityNamePanel = nullptr;
  // The city the panel shows; set by a tap on a city and kept when the panel closes.
  CityAttribute* activeCity = nullptr;
  platform::Image* headerPanel = nullptr;
  platform::Text* redCubePanel = nullptr;
  platform::Text* blackCubePanel = nullptr;
  platform::Text* yellowCubePanel = nullptr;
  platform::Text* blueCubePanel = nullptr;
  // Shown when the shown city has a hospital.
  platform::Image* hospitalImage = nullptr;
  // By role number: shown when the pawn of role r stands in the shown city.
  std::vector<platform::Image*> playerAvailable;
  // Set by every tap on a city; nothing reads it.
  bool opened = false;
  // The camera the panel's close control returns to the view it had before a city tap.
  platform::Camera* mainCamera = nullptr;
  // Where a city tap puts the city on screen, as shares of the window's width and height away
  // from its middle: the page opens the panel beside a city on a wide window and under it on a
  // tall one, so the city goes to the side the panel leaves free. Zero (the middle) unless the
  // scene sets it.
  struct FocusShift {
    float wide = 0;  // leftwards, on a window at least as wide as tall
    float tall = 0;  // upwards, on a window taller than wide
  } focusShift;
  players::PlayerAll* pa = nullptr;
  // Pictures by colour index.
  std::array<std::string, kColorCount> allFrame;
  std::array<std::string, kColorCount> allHospital;
  // The frame showing the entry of allFrame for the shown city's colour.
  platform::Image* frame = nullptr;
  // Every city of the board in the same order on every peer: the index is the city id.
  std::vector<CityAttribute*> allCity;
  // By colour index: the city holding that colour's hospital.
  std::array<CityAttribute*, kColorCount> hospitalLocation{};
  platform::Button* visitCityButton = nullptr;
  // Drawing order of a pawn figure with turn index 0; turn index t is drawn at this + t.
  int pawnOrderBase = 0;
  // Whose turn it is (the game manager).
  const TurnLink* turn = nullptr;
  audio::SoundManager* sm = nullptr;
  input::GestureDetector* gd = nullptr;
  // The shown part of the panel (see above).
  platform::SceneObject* panel = nullptr;

  void _OnClickOpenPanel();
  void _OnClickClosePanel();
  void _OnButtonOpenMusicSetting();

  // Senders: each sends the action of its colour and sense with the id of activeCity. They check
  // no bound; the handlers decide.
  void _OnYellowPlus();
  void _OnYellowMinus();
  void _OnRedPlus();
  void _OnRedMinus();
  void _OnBluePlus();
  void _OnBlueMinus();
  void _OnBlackPlus();
  void _OnBlackMinus();

  // Handlers, on every peer: one cube of the colour onto the city from the supply, or off it back
  // into the supply, when the bound allows; stackCube plays either way. A city id outside
  // allCity is ignored with one diagnostic line.
  void RPC_YellowPlus(int32_t currentCityId);
  void RPC_YellowMinus(int32_t currentCityId);
  void RPC_RedPlus(int32_t currentCityId);
  void RPC_RedMinus(int32_t currentCityId);
  void RPC_BluePlus(int32_t currentCityId);
  void RPC_BlueMinus(int32_t currentCityId);
  void RPC_BlackPlus(int32_t currentCityId);
  void RPC_BlackMinus(int32_t currentCityId);

  // The same change on activeCity on this peer only: nothing is sent and nothing plays, and at a
  // bound nothing happens at all.
  void _OnPlusYellowCube();
  void _OnMinusYellowCube();
  void _OnPlusRedCube();
  void _OnMinusRedCube();
  void _OnPlusBlueCube();
  void _OnMinusBlueCube();
  void _OnPlusBlackCube();
  void _OnMinusBlackCube();

  // ---- visits ----
  // Moves the pawn of the player whose turn it is to activeCity, for the whole room.
  void _OnVisitCity();
  // The sending peer's own bookkeeping of a visit to `cityId`.
  void AllLocal_VisitCity(int cityId);
  // On every peer in the room's order: the pawn of turn `currentTurn` stands in city `cityId` on
  // the spot of its turn index; the travel effect plays when the sender knew where it came from.
  // Only cityId, cityPrevId and currentTurn decide; ids outside the board or the turns are ignored
  // with one diagnostic line.
  void RPC_VisitCity(int32_t cityId, int32_t cityPrevId, int32_t role, int32_t spot, int32_t prevSpot,
                     int32_t playerNumberInRoom, int32_t currentTurn);
  // The roster's own player stands in activeCity on this peer only; nothing moves or plays.
  void _OnClickVisitCity();

  // ---- hospitals ----
  void _OnHospital();
  // On every peer in the room's order: the city gets its colour's hospital, taken from the city
  // of that colour that held it.
  void RPC_Hospital(int32_t cityId);
  // The same on activeCity on this peer only, without the sound.
  void _OnToggleHospital();

  // The tap on `city` after the board tap gate: shows it on the panel and opens the panel.
  void ShowCity(CityAttribute& city);

  // The view a city tap leaves: the camera's size and position before it focused the city.
  // The panel's close control goes back to it, so closing a city returns the player to the part
  // of the board they were looking at.
  void RememberView(const platform::Camera& camera);
  void ReturnToRememberedView();

  // CityPanelLink, for the roster and the local pawn record.
  void SetLocalPawnRecord(players::PlayerAttributes* record) override { patt = record; }
  platform::Text* OwnerText() const override { return ownerText; }
  std::optional<platform::Vector3> PlayerSpotPosition(int cityId, int spot) const override;

  // The fields of one colour that its cube operations touch (a table in the source).
  struct CubeFields;

 protected:
  void Awake() override;

 private:
  enum class Sense { Plus, Minus };

  void SendCube(const CubeFields& colour, Sense sense);
  void ReceiveCube(const CubeFields& colour, Sense sense, int32_t currentCityId);
  // Moves one cube between `city` and the supply when the bound allows; true when it did.
  bool MoveCube(const CubeFields& colour, Sense sense, CityAttribute& city);
  void LocalCube(const CubeFields& colour, Sense sense);
  void SetPanelShown(bool shown);
  // The city with `cityId`, or null (with one diagnostic line naming `action`) when the board has none.
  CityAttribute* CityOf(int32_t cityId, const char* action);
  // Steps 1 to 3 of a hospital build: the flags and markers, no sound.
  void BuildHospital(CityAttribute& city);
  // The role number of turn index `turn` in the room controller's order, when there is one.
  std::optional<int> RoleOfTurn(int turn) const;

  ViewMemory view_;
};

}  // namespace wabah::board
