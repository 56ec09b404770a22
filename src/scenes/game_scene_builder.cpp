#include "scenes/game_scene_builder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "audio/setting_controller.h"
#include "audio/sound_manager.h"
#include "board/city_attribute.h"
#include "board/city_change_panel.h"
#include "flow/game_manager.h"
#include "flow/table_check.h"
#include "input/camera_movement.h"
#include "input/gesture_detector.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/image.h"
#include "platform/slider.h"
#include "platform/sprite.h"
#include "platform/tap_shape.h"
#include "platform/text.h"
#include "platform/world_text.h"
#include "players/player_all.h"
#include "players/player_attributes.h"
#include "rooms/connection_manager.h"
#include "rooms/room_controller.h"
#include "scenes/scene_view_ids.h"

// Object names of the game scene. The web front end styles objects by these names and a headless
// peer presses controls and taps board objects by them, so they are part of the game's interface.
// A button's caption is its child "Caption". Names of children that repeat per city (Name, Count,
// Spot0, …) are only reached through their city.
//
// Board (drawn through the camera):
//   Map                                 the archipelago
//   Cities                              the cities in allCity order, each named by its cityName
//     <cityName>                        CityAttribute, TapShape, marker picture by colour and kind
//       Name                            cityNameWow
//       Highlight                       layarMuncul: shown by a tap, hidden by CityPanelCloseButton
//       Glow                            glow of the infection setup
//       YellowCube, RedCube,            cube markers, shown while the count is above 0, each with
//       BlueCube, BlackCube               CountBadge and Count (yellowQty, …)
//       Hospital                        hospitalGO
//       Hover                           hoverName, with the entries Yellow, Blue, Black, Red,
//                                         each with its Count
//       Spot0 … Spot5                   playerSpots by turn index
//   PawnFigures
//     PawnFigure<Template>              the roster's playerNumber by role number (PawnFigureNurse, …);
//                                         the roles in play stand on the starting city
//   MainCamera                          Camera, CameraMovement
//   GestureDetector
// Interface:
//   Hud
//     SoundButton                       opens the sound panel (blocks board taps)
//     CameraUpButton, CameraDownButton, CameraLeftButton, CameraRightButton, ZoomInButton,
//     ZoomOutButton                     camera steps and zoom
//     DragOverlay                       shown while a press counts as a drag
//   CityChangePanel                     CityChangePanel, view kCityChangePanelView; always active
//     CityPanel                         the panel that opens on a tapped city
//       CityPanelFrame, CityPanelHeader, CityPanelName, CityPanelOwner, CityPanelHospital
//       CityPanelYellowCount, CityPanelRedCount, CityPanelBlueCount, CityPanelBlackCount
//       YellowPlusButton, YellowMinusButton, RedPlusButton, RedMinusButton,
//       BluePlusButton, BlueMinusButton, BlackPlusButton, BlackMinusButton
//       CityPanelPawn0 … CityPanelPawn6 playerAvailable by role number
//       VisitCityButton, CityPanelSoundButton, CityPanelCloseButton
//   SoundManager                        SoundManager, SettingController
//     SoundPanel                        panelWhole
//       MusicSlider, MusicPercentText, SfxSlider, SfxPercentText
//       MuteMusicButton, UnmuteMusicButton, MuteSfxButton, UnmuteSfxButton, SoundPanelCloseButton
//   PlayerAll                           the roster
//     SupplyPanel
//       YellowSupplyText, BlackSupplyText, BlueSupplyText, RedSupplyText, RailSupplyText,
//       WaterTokenSupplyText
//     TurnIndicators
//       TurnIndicator0 … 5              playerNumberUI, each with RoleLabel0 … 5 (roleUI)
//       GiveCardButton0 … 5             playerButtonOfflineGiveCardUI
//     RoleToNickButton, NickToRoleButton, RosterNextTurnButton, OpenChooseTurnButton
//     RoleCard                          roleCard; pressing it shows ShowRoleCard
//     ShowRoleCard                      the enlarged card; pressing it hides it
//     HandMarker0 … 5                   showWhoDeckIsActive
//     ChooseTurnPanel                   choosePlayerTurnPanel
//       ChooseTurnButton0 … 5           playerChooseUI, On_ChooseTurn(k), with ChooseTurnText0 … 5
//       RoleToNickChooseButton, NickToRoleChooseButton, ChooseTurnCloseButton
//   GameManager                         GameManager, view kGameManagerView
//     GameTimeText, WelcomeText, RoleStartImage, CardChangeRole
//     EndSetupButton                    buttonPlay, the room master's 'Play': ends the setup for the
//                                         room; shown on the room master's peer until then
//     EndButton                         buttonEnd
//     NextTurnButton                    buttonNext: ends the turn
//     PauseButton, PlayButton           toggle the clock for the room
//     PauseScreen
//     DisablerMove                      covers the board on a role player's peer outside its turn
//     Hands
//       Hand0 … Hand5                   PlayerHand
// Pawn templates, created from "Prefabs/<name>" and named <name>:
//   Master, Nurse, Politician, Agronomist, RoyalAcademyScientist, RuralDoctor, RailwayMan, Sailor

namespace wabah::scenes {
namespace {

using platform::SceneObject;
using platform::Vector2;
using platform::Vector3;

// Room for every seat: six role players at most.
constexpr int kSeats = BoardConfig::kSpotCount;
constexpr int kRoles = BoardConfig::kRoleCount;

// Drawing orders of the board's pictures, back to front.
constexpr int kMapOrder = 0;
constexpr int kHighlightOrder = 10;
constexpr int kCityOrder = 11;
constexpr int kCubeOrder = 12;
constexpr int kLabelOrder = 13;
constexpr int kHospitalOrder = 14;
constexpr int kPawnOrder = 20;
constexpr int kHoverOrder = 30;

constexpr float kCameraZ = input::GestureDetector::kCameraZ;
// The camera buttons: one step in world units, and the two sizes of the zoom buttons.
constexpr float kCameraStep = 2;
constexpr int kZoomInSize = 8;
constexpr int kZoomOutSize = 20;

// The colour index order, with the names the objects carry.
struct ColourNames {
  CubeColor color;
  const char* name;
};
constexpr ColourNames kColours[] = {
    {CubeColor::Blue, "Blue"}, {CubeColor::Black, "Black"}, {CubeColor::Red, "Red"}, {CubeColor::Yellow, "Yellow"}};

Vector3 At(Vector2 world) { return {world.x, world.y, 0}; }

SceneObject& Object(SceneObject& parent, const std::string& name, bool shown = true) {
  SceneObject& object = parent.GetScene().CreateObject(name, &parent);
  object.SetActive(shown);
  return object;
}

// A board object at an offset from its parent.
SceneObject& Piece(SceneObject& parent, const std::string& name, Vector2 offset, bool shown = true) {
  SceneObject& object = Object(parent, name, shown);
  object.SetLocalPosition(At(offset));
  return object;
}

platform::Sprite& AddSprite(SceneObject& object, const std::string& picture, Vector2 size, int order) {
  auto& sprite = object.AddComponent<platform::Sprite>(picture);
  sprite.SetSize(size);
  sprite.SetDrawingOrder(order);
  return sprite;
}

platform::WorldText& AddLabel(SceneObject& object, std::string text, float fontSize, int order) {
  auto& label = object.AddComponent<platform::WorldText>(std::move(text));
  label.SetFontSize(fontSize);
  label.SetDrawingOrder(order);
  return label;
}

platform::Text& AddText(SceneObject& parent, const std::string& name, std::string text = {}) {
  return Object(parent, name).AddComponent<platform::Text>(std::move(text));
}

platform::Image& AddImage(SceneObject& parent, const std::string& name, std::string picture = {}, bool shown = true) {
  return Object(parent, name, shown).AddComponent<platform::Image>(std::move(picture));
}

platform::Button& AddButton(SceneObject& parent, const std::string& name, std::string caption,
                            std::function<void()> onClick, bool shown = true) {
  SceneObject& object = Object(parent, name, shown);
  auto& button = object.AddComponent<platform::Button>();
  if (onClick) button.OnClick().AddListener(std::move(onClick));
  AddText(object, "Caption", std::move(caption));
  return button;
}

// An image that takes presses (turn indicators, choose-turn buttons, role cards).
platform::Image& AddImageButton(SceneObject& parent, const std::string& name, std::function<void()> onClick,
                                bool shown = true) {
  platform::Image& image = AddImage(parent, name, {}, shown);
  auto& button = image.Object().AddComponent<platform::Button>();
  if (onClick) button.OnClick().AddListener(std::move(onClick));
  return image;
}

platform::Slider& AddSlider(SceneObject& parent, const std::string& name) {
  return Object(parent, name).AddComponent<platform::Slider>();
}

template <class T>
T* At(const std::vector<T*>& list, size_t index) {
  return index < list.size() ? list[index] : nullptr;
}

// ---- the board ----------------------------------------------------------------------------------

struct Board {
  platform::Camera* camera = nullptr;
  input::GestureDetector* gestures = nullptr;
  board::CityChangePanel* panel = nullptr;
  audio::SoundManager* sound = nullptr;
  players::PlayerAll* roster = nullptr;
  flow::GameManager* gameManager = nullptr;
  SceneObject* hud = nullptr;
};

void BuildMap(platform::Scene& scene, const BoardConfig& board) {
  SceneObject& map = scene.CreateObject("Map");
  map.SetPosition({board.map.left + board.map.width / 2, board.map.bottom + board.map.height / 2, 0});
  AddSprite(map, board.map.picture, {board.map.width, board.map.height}, kMapOrder);
}

// Without a board the camera and the gestures keep their own defaults.
void BuildCamera(platform::Scene& scene, const BoardConfig* board, Board& built) {
  SceneObject& cameraObject = scene.CreateObject("MainCamera");
  built.camera = &cameraObject.AddComponent<platform::Camera>();
  built.camera->SetPosition({0, 0, kCameraZ});
  auto& steps = cameraObject.AddComponent<input::CameraMovement>();
  auto& gd = scene.CreateObject("GestureDetector").AddComponent<input::GestureDetector>();
  gd.myCamera = built.camera;
  if (board) {
    built.camera->SetOrthographicSize(board->cameraStartSize);
    built.camera->SetPosition({board->cameraStartPosition.x, board->cameraStartPosition.y, kCameraZ});
    const GestureSettings& g = board->gestures;
    gd.timeToDrag = g.timeToDrag;
    gd.minZoom = g.minZoom;
    gd.maxZoom = g.maxZoom;
    gd.multMinX = g.multMinX;
    gd.multMaxX = g.multMaxX;
    gd.multMinY = g.multMinY;
    gd.multMaxY = g.multMaxY;
  }
  gd.disabler = &Object(*built.hud, "DragOverlay", false);
  built.gestures = &gd;

  AddButton(*built.hud, "CameraUpButton", "▲", [&steps] { steps._OnCameraMoveVertical(kCameraStep); });
  AddButton(*built.hud, "CameraDownButton", "▼", [&steps] { steps._OnCameraMoveVertical(-kCameraStep); });
  AddButton(*built.hud, "CameraLeftButton", "◀", [&steps] { steps._OnCameraMoveHorizontal(-kCameraStep); });
  AddButton(*built.hud, "CameraRightButton", "▶", [&steps] { steps._OnCameraMoveHorizontal(kCameraStep); });
  AddButton(*built.hud, "ZoomInButton", "+", [&steps] { steps._OnZoom(kZoomInSize); });
  AddButton(*built.hud, "ZoomOutButton", "−", [&steps] { steps._OnZoom(kZoomOutSize); });
}

board::CityAttribute& BuildCity(SceneObject& cities, const BoardConfig& board, const City& plan, Board& built) {
  const CityLayout& layout = board.cityLayout;
  const ColorPictures& pictures = board.colorPictures[static_cast<size_t>(ColorIndex(plan.color))];
  const Vector2 markerSize{layout.markerSize, layout.markerSize};
  const Vector2 cubeSize{layout.cubeSize, layout.cubeSize};

  SceneObject& object = Object(cities, plan.cityName);
  object.SetPosition(At(plan.position));
  const std::string& marker = plan.IsHarbour() ? pictures.harbourMarker : pictures.cityMarker;
  AddSprite(object, marker, markerSize, kCityOrder);
  auto& tap = object.AddComponent<platform::TapShape>(layout.markerSize * 0.8f);
  tap.SetOrder(kCityOrder);

  auto& city = object.AddComponent<board::CityAttribute>();
  city.cityColor = plan.cityColor;
  city.cityType = plan.cityType;
  city.ccp = built.panel;
  city.mainCamera = built.camera;
  city.pa = built.roster;
  city.playerAvailableBool.assign(kRoles, false);
  city.cityNameWow = &AddLabel(Piece(object, "Name", layout.nameOffset), plan.cityName, layout.markerSize * 0.6f,
                               kLabelOrder);

  SceneObject& highlight = Piece(object, "Highlight", {}, false);
  AddSprite(highlight, marker, markerSize * 1.8f, kHighlightOrder).SetColor({1, 1, 1, 0.6f});
  city.layarMuncul = &highlight;
  SceneObject& glow = Piece(object, "Glow", {}, false);
  AddSprite(glow, marker, markerSize * 2.2f, kHighlightOrder).SetColor({1, 0.85f, 0.2f, 0.7f});
  city.glow = &glow;

  // Cube markers by colour index, each with its count label on a badge.
  std::array<SceneObject*, kCubeColorCount> cubes{};
  std::array<platform::WorldText*, kCubeColorCount> counts{};
  for (const ColourNames& colour : kColours) {
    const auto i = static_cast<size_t>(ColorIndex(colour.color));
    SceneObject& cube = Piece(object, std::string(colour.name) + "Cube", layout.cubeOffsets[i], false);
    AddSprite(cube, board.colorPictures[i].cube, cubeSize, kCubeOrder);
    AddSprite(Piece(cube, "CountBadge", layout.cubeCountOffset), layout.countBadge, cubeSize * 0.7f, kLabelOrder);
    counts[i] = &AddLabel(Piece(cube, "Count", layout.cubeCountOffset), "0", layout.cubeSize * 0.6f, kLabelOrder + 1);
    cubes[i] = &cube;
  }
  auto index = [](CubeColor c) { return static_cast<size_t>(ColorIndex(c)); };
  city.yellowCubeGO = cubes[index(CubeColor::Yellow)];
  city.blackCubeGO = cubes[index(CubeColor::Black)];
  city.blueCubeGO = cubes[index(CubeColor::Blue)];
  city.redCubeGO = cubes[index(CubeColor::Red)];
  city.yellowQty = counts[index(CubeColor::Yellow)];
  city.blackQty = counts[index(CubeColor::Black)];
  city.blueQty = counts[index(CubeColor::Blue)];
  city.redQty = counts[index(CubeColor::Red)];
  city.positionCube.assign(cubes.begin(), cubes.end());

  SceneObject& hospital = Piece(object, "Hospital", layout.hospitalOffset, false);
  AddSprite(hospital, pictures.hospital, markerSize * 0.8f, kHospitalOrder);
  city.hospitalGO = &hospital;

  // The hover summary lists the colours in the order yellow, blue, black, red.
  SceneObject& hover = Piece(object, "Hover", layout.hoverOffset, false);
  city.hoverName = &hover;
  const struct {
    CubeColor color;
    const char* name;
    SceneObject* board::CityAttribute::*entry;
    platform::WorldText* board::CityAttribute::*text;
  } hoverEntries[] = {
      {CubeColor::Yellow, "Yellow", &board::CityAttribute::hoverYellowGO, &board::CityAttribute::hoverYellow},
      {CubeColor::Blue, "Blue", &board::CityAttribute::hoverBlueGO, &board::CityAttribute::hoverBlue},
      {CubeColor::Black, "Black", &board::CityAttribute::hoverBlackGO, &board::CityAttribute::hoverBlack},
      {CubeColor::Red, "Red", &board::CityAttribute::hoverRedGO, &board::CityAttribute::hoverRed},
  };
  float x = -1.5f * layout.cubeSize * 2;
  for (const auto& e : hoverEntries) {
    SceneObject& entry = Piece(hover, e.name, {x, 0});
    AddSprite(entry, board.colorPictures[index(e.color)].cube, cubeSize, kHoverOrder);
    city.*e.text = &AddLabel(Piece(entry, "Count", layout.cubeCountOffset), "0", layout.cubeSize * 0.6f, kHoverOrder + 1);
    city.*e.entry = &entry;
    x += layout.cubeSize * 2;
  }

  for (size_t k = 0; k < plan.playerSpots.size(); ++k) {
    SceneObject& spot = Object(object, "Spot" + std::to_string(k));
    spot.SetPosition(At(plan.playerSpots[k]));
    city.playerSpots.push_back(&spot);
  }
  return city;
}

void BuildCities(platform::Scene& scene, const BoardConfig& board, Board& built) {
  SceneObject& cities = scene.CreateObject("Cities");
  board::CityChangePanel& panel = *built.panel;
  for (const City& plan : board.cities) panel.allCity.push_back(&BuildCity(cities, board, plan, built));
  for (size_t i = 0; i < kCubeColorCount; ++i) {
    const int id = board.hospitalLocation[i];
    if (id < 0 || static_cast<size_t>(id) >= panel.allCity.size()) continue;
    board::CityAttribute& holder = *panel.allCity[static_cast<size_t>(id)];
    panel.hospitalLocation[i] = &holder;
    holder.hospital = true;
    holder.hospitalGO->SetActive(true);
  }
}

// The roster's pawn figures, by role number. The roles in play stand on the starting city, each
// on the spot of its turn index, as the pawns themselves start there; the others stay hidden.
void BuildPawnFigures(platform::App& app, const BoardConfig& board, Board& built) {
  SceneObject& figures = app.GetScene().CreateObject("PawnFigures");
  const rooms::RoomController* controller = rooms::RoomController::room(app);
  int inPlay = 0;
  if (controller) {
    inPlay = controller->playersInRoomUsedForStart - (controller->isRoomMaster ? 0 : 1);
    inPlay = std::clamp(inPlay, 0, std::min(kSeats, static_cast<int>(controller->roles.size())));
  }
  const board::CityAttribute* start = At(built.panel->allCity, static_cast<size_t>(std::max(board.startingCity, 0)));
  for (const Role& role : board.roles) {
    SceneObject& figure = Object(figures, "PawnFigure" + role.pawnTemplate, false);
    AddSprite(figure, role.pawnPicture, {board.cityLayout.pawnSize, board.cityLayout.pawnSize}, kPawnOrder);
    built.roster->playerNumber.push_back(&figure);
  }
  for (int k = 0; k < inPlay && start; ++k) {
    SceneObject* figure = At(built.roster->playerNumber, static_cast<size_t>(controller->roles[k]));
    SceneObject* spot = At(start->playerSpots, static_cast<size_t>(k));
    if (!figure || !spot) continue;
    figure->SetPosition(spot->Position());
    figure->GetComponent<platform::Sprite>()->SetDrawingOrder(kPawnOrder + k);
    figure->SetActive(true);
  }
}

// ---- the interface ------------------------------------------------------------------------------

void BuildCityPanel(platform::Scene& scene, const BoardConfig* board, Board& built) {
  SceneObject& object = scene.CreateObject("CityChangePanel");
  object.AddComponent<net::NetIdentity>(kCityChangePanelView);
  auto& panel = object.AddComponent<board::CityChangePanel>();
  built.panel = &panel;
  built.roster->ccp = &panel;
  panel.mainCamera = built.camera;
  panel.gd = built.gestures;
  panel.sm = built.sound;
  panel.pa = built.roster;

  SceneObject& shown = Object(object, "CityPanel", false);
  panel.panel = &shown;
  panel.frame = &AddImage(shown, "CityPanelFrame");
  panel.headerPanel = &AddImage(shown, "CityPanelHeader");
  panel.cityNamePanel = &AddText(shown, "CityPanelName");
  panel.ownerText = &AddText(shown, "CityPanelOwner");
  panel.hospitalImage = &AddImage(shown, "CityPanelHospital", {}, false);
  panel.yellowCubePanel = &AddText(shown, "CityPanelYellowCount", "0");
  panel.redCubePanel = &AddText(shown, "CityPanelRedCount", "0");
  panel.blueCubePanel = &AddText(shown, "CityPanelBlueCount", "0");
  panel.blackCubePanel = &AddText(shown, "CityPanelBlackCount", "0");

  const struct {
    const char* name;
    void (board::CityChangePanel::*send)();
  } cubeButtons[] = {
      {"YellowPlusButton", &board::CityChangePanel::_OnYellowPlus},
      {"YellowMinusButton", &board::CityChangePanel::_OnYellowMinus},
      {"RedPlusButton", &board::CityChangePanel::_OnRedPlus},
      {"RedMinusButton", &board::CityChangePanel::_OnRedMinus},
      {"BluePlusButton", &board::CityChangePanel::_OnBluePlus},
      {"BlueMinusButton", &board::CityChangePanel::_OnBlueMinus},
      {"BlackPlusButton", &board::CityChangePanel::_OnBlackPlus},
      {"BlackMinusButton", &board::CityChangePanel::_OnBlackMinus},
  };
  for (const auto& b : cubeButtons) {
    const std::string name = b.name;
    AddButton(shown, name, name.find("Plus") != std::string::npos ? "+" : "−", [&panel, send = b.send] { (panel.*send)(); });
  }
  for (int role = 0; role < kRoles; ++role) {
    std::string picture;
    if (board && static_cast<size_t>(role) < board->roles.size()) picture = board->roles[role].pawnPicture;
    panel.playerAvailable.push_back(&AddImage(shown, "CityPanelPawn" + std::to_string(role), picture, false));
  }
  // Moving a pawn is not the panel's yet; the control is there for it.
  panel.visitCityButton = &AddButton(shown, "VisitCityButton", "Kunjungi", nullptr);
  AddButton(shown, "CityPanelSoundButton", "Suara", [&panel] { panel._OnButtonOpenMusicSetting(); });
  AddButton(shown, "CityPanelCloseButton", "Tutup", [&panel] {
    panel._OnClickClosePanel();
    // The highlight marks the city the open panel shows.
    if (panel.activeCity && panel.activeCity->layarMuncul) panel.activeCity->layarMuncul->SetActive(false);
  });

  if (board) {
    for (size_t i = 0; i < kCubeColorCount; ++i) {
      panel.allFrame[i] = board->colorPictures[i].panelFrame;
      panel.allHospital[i] = board->colorPictures[i].hospital;
    }
  }
}

void BuildSound(platform::Scene& scene, Board& built) {
  SceneObject& object = scene.CreateObject("SoundManager");
  auto& sound = object.AddComponent<audio::SoundManager>();
  auto& labels = object.AddComponent<audio::SettingController>();
  built.sound = &sound;
  sound.gd = built.gestures;

  SceneObject& panel = Object(object, "SoundPanel", false);
  sound.panelWhole = &panel;
  sound.musicSlide = labels.musicSlide = &AddSlider(panel, "MusicSlider");
  labels.musicTM = &AddText(panel, "MusicPercentText");
  sound.sfxSlide = labels.sfxSlide = &AddSlider(panel, "SfxSlider");
  labels.sfxTM = &AddText(panel, "SfxPercentText");
  sound.musicSlide->OnValueChanged().AddListener([&sound, &labels](float) {
    sound._OnSliderMusicChange();
    labels.sliderMusicChange();
  });
  sound.sfxSlide->OnValueChanged().AddListener([&sound, &labels](float) {
    sound._OnSliderSFXChange();
    labels.sliderSFXChange();
  });
  // Mute and unmute move the sliders without their listeners: keep the labels in step.
  auto thenLabels = [&labels](std::function<void()> change) {
    return [&labels, change = std::move(change)] {
      change();
      labels.sliderMusicChange();
      labels.sliderSFXChange();
    };
  };
  AddButton(panel, "MuteMusicButton", "Musik mati", thenLabels([&sound] { sound._OnButtonMuteMusic(); }));
  AddButton(panel, "UnmuteMusicButton", "Musik hidup", thenLabels([&sound] { sound._OnButtonTurnOnMusic(); }));
  AddButton(panel, "MuteSfxButton", "Efek mati", thenLabels([&sound] { sound._OnButtonMuteSFX(); }));
  AddButton(panel, "UnmuteSfxButton", "Efek hidup", thenLabels([&sound] { sound._OnButtonTurnOnSFX(); }));
  AddButton(panel, "SoundPanelCloseButton", "Tutup", [&sound] { sound._OnButtonClosePanel(); });
  AddButton(*built.hud, "SoundButton", "Suara", [&sound] { sound._OnButtonOpenPanel(); });
}

players::PlayerAllSettings RosterSettings(const BoardConfig* board) {
  players::PlayerAllSettings settings;
  if (!board) return settings;
  const Supplies& s = board->supplies;
  settings.amountYellowCube = s.amountYellowCube;
  settings.amountBlackCube = s.amountBlackCube;
  settings.amountBlueCube = s.amountBlueCube;
  settings.amountRedCube = s.amountRedCube;
  settings.amountRail = s.amountRail;
  settings.amountWaterToken = s.amountWaterToken;
  for (const Role& role : board->roles) {
    settings.roleColorsButton.push_back(role.indicatorPicture);
    settings.roleColorsButtonActive.push_back(role.indicatorActivePicture);
    settings.roleName.push_back(role.roleName);
    settings.roleCardPicture.push_back(role.roleCardPicture);
  }
  settings.currentlyPlaying = board->currentlyPlaying;
  return settings;
}

void BuildRoster(platform::Scene& scene, const BoardConfig* board, Board& built) {
  SceneObject& object = scene.CreateObject("PlayerAll");
  auto& roster = object.AddComponent<players::PlayerAll>(RosterSettings(board));
  built.roster = &roster;

  SceneObject& supply = Object(object, "SupplyPanel");
  roster.yellowCube = &AddText(supply, "YellowSupplyText");
  roster.blackCube = &AddText(supply, "BlackSupplyText");
  roster.blueCube = &AddText(supply, "BlueSupplyText");
  roster.redCube = &AddText(supply, "RedSupplyText");
  roster.rail = &AddText(supply, "RailSupplyText");
  roster.waterToken = &AddText(supply, "WaterTokenSupplyText");

  // Seats beyond the players in the room stay hidden; the roster shows the present ones.
  SceneObject& indicators = Object(object, "TurnIndicators");
  for (int k = 0; k < kSeats; ++k) {
    platform::Image& indicator = AddImageButton(indicators, "TurnIndicator" + std::to_string(k), nullptr, false);
    roster.playerNumberUI.push_back(&indicator);
    roster.roleUI.push_back(&AddText(indicator.Object(), "RoleLabel" + std::to_string(k)));
    roster.playerButtonOfflineGiveCardUI.push_back(
        &AddButton(indicators, "GiveCardButton" + std::to_string(k), "Beri kartu", nullptr, false));
  }

  roster.RoleToNickToggleButton =
      &AddButton(object, "RoleToNickButton", "Nama", [&roster] { roster._OnButtonChangeRoleToNick(); }).Object();
  roster.NickToRoleToggleButton =
      &AddButton(object, "NickToRoleButton", "Peran", [&roster] { roster._OnButtonChangeNickToRole(); }, false)
           .Object();
  AddButton(object, "RosterNextTurnButton", "Giliran berikut", [&roster] { roster._OnButtonNextTurn(); });
  AddButton(object, "OpenChooseTurnButton", "Pilih giliran", [&roster] { roster._OnOpenChoosePlayerTurn(); });

  roster.showRoleCard = &AddImageButton(object, "ShowRoleCard", nullptr, false);
  roster.showRoleCard->GetComponent<platform::Button>()->OnClick().AddListener(
      [card = &roster.showRoleCard->Object()] { card->SetActive(false); });
  for (int k = 0; k < kSeats; ++k) {
    roster.showWhoDeckIsActive.push_back(&AddImage(object, "HandMarker" + std::to_string(k), {}, false));
  }

  SceneObject& choose = Object(object, "ChooseTurnPanel", false);
  roster.choosePlayerTurnPanel = &choose;
  for (int k = 0; k < kSeats; ++k) {
    platform::Image& button = AddImageButton(choose, "ChooseTurnButton" + std::to_string(k), nullptr, false);
    roster.playerChooseUI.push_back(&button);
    roster.playerChooseUIButtonText.push_back(&AddText(button.Object(), "ChooseTurnText" + std::to_string(k)));
  }
  roster.RoleToNickToggleButtonChoose =
      &AddButton(choose, "RoleToNickChooseButton", "Nama", [&roster] { roster._OnButtonChangeRoleToNickChoose(); })
           .Object();
  roster.NickToRoleToggleButtonChoose =
      &AddButton(choose, "NickToRoleChooseButton", "Peran", [&roster] { roster._OnButtonChangeNickToRoleChoose(); },
                 false)
           .Object();
  AddButton(choose, "ChooseTurnCloseButton", "Tutup", [&roster] { roster._OnCloseChoosePlayerTurn(); });
}

void BuildGameManager(platform::Scene& scene, const BoardConfig* board, Board& built) {
  flow::GameManagerSettings settings;
  if (board) {
    settings.howManyToWait = board->howManyToWait;
    for (const Role& role : board->roles) settings.roleName.push_back(role.roleName);
  }
  SceneObject& object = scene.CreateObject("GameManager");
  object.AddComponent<net::NetIdentity>(kGameManagerView);
  auto& gm = object.AddComponent<flow::GameManager>(std::move(settings));
  built.gameManager = &gm;
  gm.pa = built.roster;
  gm.sm = built.sound;

  gm.timeText = &AddText(object, "GameTimeText", "00:00:00");
  gm.welcomeText = &AddText(object, "WelcomeText");
  gm.roleStart = &AddImage(object, "RoleStartImage");
  gm.cardChangeRole = &AddImage(object, "CardChangeRole");
  // Hidden until the greeting shows it on the room master's peer.
  gm.buttonPlay = &AddButton(object, "EndSetupButton", "Play", [&gm] { gm.EndSetup(); }, false).Object();
  gm.buttonEnd = &AddButton(object, "EndButton", "Selesai", nullptr).Object();
  gm.buttonNext = &AddButton(object, "NextTurnButton", "Akhiri giliran", [&gm] { gm.On_EndTurn(); }, false).Object();
  gm.pauseButton = &AddButton(object, "PauseButton", "Jeda", [&gm] { gm.StopStartClock(); }).Object();
  gm.playButton = &AddButton(object, "PlayButton", "Lanjut", [&gm] { gm.StopStartClock(); }, false).Object();
  gm.pauseScreen = &Object(object, "PauseScreen", false);
  gm.disablerMove = &AddImage(object, "DisablerMove", {}, false).Object();
  SceneObject& hands = Object(object, "Hands");
  for (int k = 0; k < kSeats; ++k) gm.PlayerHand.push_back(&Object(hands, "Hand" + std::to_string(k)));

  // The roster's controls that reach the game manager.
  players::PlayerAll& roster = *built.roster;
  for (int k = 0; k < kSeats; ++k) {
    roster.playerChooseUI[k]->GetComponent<platform::Button>()->OnClick().AddListener([&gm, k] { gm.On_ChooseTurn(k); });
  }
  roster.roleCard = &AddImageButton(roster.Object(), "RoleCard", nullptr);
  roster.roleCard->GetComponent<platform::Button>()->OnClick().AddListener(
      [&gm, card = roster.roleCard] { gm.ShowCard(card); });
}

// The check that every peer holds one table, and the way out of the game (in the band of the
// camera's controls).
void BuildTableCheckAndLeaving(platform::Scene& scene, Board& built) {
  SceneObject& checkObject = scene.CreateObject("TableCheck");
  auto& check = checkObject.AddComponent<flow::TableCheck>();
  SceneObject& warning = Object(checkObject, "TablesDifferPanel", false);
  check.warningPanel = warning.Ref();
  check.warningText = &AddText(warning, "TablesDifferText");
  AddButton(warning, "TablesDifferCloseButton", "Tutup", [&check] { check._OnCloseWarning(); });
  if (built.gameManager) built.gameManager->tableCheck = &check;

  // The way out sits in the band of the camera's controls.
  auto& manager = built.hud->AddComponent<rooms::ConnectionManager>();
  AddButton(*built.hud, "LeaveGameButton", "Keluar", [&manager] { manager.DisconnectPlayer(); });
}

}  // namespace

GameSceneBuilder::GameSceneBuilder(GameSceneConfig config)
    : GameSceneBuilder(std::move(config), BoardConfig::Embedded()) {}

GameSceneBuilder::GameSceneBuilder(GameSceneConfig config, ConfigResult<BoardConfig> board)
    : config_(std::move(config)), board_(std::move(board)) {}

void GameSceneBuilder::Register(platform::App& app, int sceneIndex) const {
  app.GetSceneManager().Register(sceneIndex, [builder = *this](platform::App& app) { builder.Build(app); });
  RegisterPawnTemplates(app);
}

void GameSceneBuilder::Build(platform::App& app) const {
  platform::Scene& scene = app.GetScene();
  const BoardConfig* board = board_ ? &*board_.value : nullptr;
  if (!board) app.GetLog().Write("game scene: board configuration refused: " + board_.error);

  // Built in the order the references need: the camera and gestures first, the controllers that
  // point at them after, the cities last (they point at the panel and the roster).
  Board built;
  built.hud = &scene.CreateObject("Hud");
  if (board) {
    BuildMap(scene, *board);
  }
  BuildCamera(scene, board, built);
  BuildSound(scene, built);
  BuildRoster(scene, board, built);
  BuildCityPanel(scene, board, built);
  BuildGameManager(scene, board, built);
  BuildTableCheckAndLeaving(scene, built);
  if (board) {
    BuildCities(scene, *board, built);
    BuildPawnFigures(app, *board, built);
  }
}

void GameSceneBuilder::RegisterPawnTemplates(platform::App& app) const {
  for (const auto& pawn : config_.pawnTemplates) {
    const int role = pawn.playerRole;
    app.GetPrefabs().Register("Prefabs/" + pawn.name, [role](platform::SceneObject& root) {
      root.AddComponent<net::NetIdentity>();
      root.AddComponent<players::PlayerAttributes>(role);
    });
  }
}

}  // namespace wabah::scenes
