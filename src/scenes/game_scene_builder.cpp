#include "scenes/game_scene_builder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "audio/setting_controller.h"
#include "audio/sound_manager.h"
#include "board/all_lane.h"
#include "board/city_attribute.h"
#include "board/city_change_panel.h"
#include "board/lane_attribute.h"
#include "board/region_attribute.h"
#include "board/region_change_panel.h"
#include "cards/card_panel_handler.h"
#include "cards/city_event_card.h"
#include "cards/city_event_deck.h"
#include "cards/city_event_handler.h"
#include "cards/current_event_card.h"
#include "cards/current_infection_card.h"
#include "cards/draw_object_handler.h"
#include "cards/infection_decks_handler.h"
#include "flow/game_manager.h"
#include "flow/lose_controller.h"
#include "flow/outbreak_level.h"
#include "flow/outbreak_mark.h"
#include "flow/rate_level.h"
#include "flow/rate_mark.h"
#include "flow/research_controller.h"
#include "flow/table_check.h"
#include "flow/turn_banner.h"
#include "input/camera_movement.h"
#include "input/gesture_detector.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/image.h"
#include "platform/slider.h"
#include "platform/outline.h"
#include "platform/sprite.h"
#include "platform/tap_shape.h"
#include "platform/text.h"
#include "platform/world_text.h"
#include "players/player_all.h"
#include "players/player_attributes.h"
#include "rooms/connection_manager.h"
#include "rooms/room_controller.h"
#include "scenes/help_builder.h"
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
//   Regions                             the regions in allregion order, each named by its name, with
//                                         its border (Outline) and a tap area on its marker
//     <region>
//       PurifyWater                     the water-purification marker, with Name and WaterCount
//       PreventionTokenSpot
//   PreventionToken                     the one prevention token, at rest until a region holds it
//   Lanes                               the lanes in ListEveryLane order
//     Lane <cityA> - <cityB>            LaneAttribute, the rail picture turned along the lane
//   PawnFigures
//     PawnFigure<Template>              the roster's playerNumber by role number (PawnFigureNurse, …);
//                                         the roles in play stand on the starting city
//   MainCamera                          Camera, CameraMovement
//   GestureDetector
// Interface (the bands along the top and the bottom hold what every player needs in view; the
// rest opens from the two drawers of the bottom band):
//   Hud
//     DragOverlay                       shown while a press counts as a drag
//   TopBar
//     TurnStatus
//       TurnBannerText                  "Giliran: NAME (ROLE)" of the turn, on every peer
//       YourTurnText                    shown on the peer whose turn it is
//       GameTimeText                    timeText
//     SupplyPanel                       one entry per supply: Supply<Kind> with its Chip (the
//       SupplyYellow, SupplyRed, …        colour's city marker), Name and the count text:
//                                         YellowSupplyText, RedSupplyText, BlueSupplyText,
//                                         BlackSupplyText, RailSupplyText, WaterTokenSupplyText
//     TurnIndicators
//       TurnIndicator0 … 5              playerNumberUI, each with RoleLabel0 … 5 (roleUI)
//   BottomBar
//     Greeting                          the start-up greeting, until Play or its close control
//       WelcomeText, RoleStartImage, GreetingCloseButton
//     PlayersDrawer                     opened by PlayersDrawerButton
//       PlayersDrawerTitle, RoleToNickButton, NickToRoleButton, RosterNextTurnButton,
//       OpenChooseTurnButton, CardChangeRoleLabel, CardChangeRole
//       GiveCardButtons
//         GiveCardButton0 … 5           playerButtonOfflineGiveCardUI
//       PlayersDrawerCloseButton
//     MapDrawer                         opened by MapDrawerButton ("Menu")
//       MapDrawerTitle
//       CameraUpButton, CameraDownButton, CameraLeftButton, CameraRightButton, ZoomInButton,
//       ZoomOutButton                   camera steps and zoom
//       LeaveGameButton                 the way out of the game
//       MapDrawerCloseButton
//     BottomControls
//       TurnControls
//         RoleCard                      roleCard: the local player's role; pressing it shows ShowRoleCard
//         EndSetupButton                buttonPlay, the room master's 'Play': ends the setup for the
//                                         room; shown on the room master's peer until then
//         NextTurnButton                buttonNext: ends the turn
//         PauseButton, PlayButton       toggle the clock for the room
//         EndButton                     buttonEnd
//       DrawerButtons
//         PlayersDrawerButton, MapDrawerButton   open and close the drawers
//         SoundButton                   opens the sound panel (blocks board taps)
//   CityChangePanel                     CityChangePanel, view kCityChangePanelView; always active
//     CityPanel                         the panel that opens on a tapped city
//       CityPanelFrame, CityPanelHeader, CityPanelName, CityPanelOwner, CityPanelHospital
//       CubeRowYellow, CubeRowRed,      one row per colour: Chip, Name, the count
//       CubeRowBlue, CubeRowBlack         (CityPanelYellowCount, …) and the two controls
//                                         (YellowMinusButton, YellowPlusButton, …)
//       CityPanelPawns
//         CityPanelPawn0 … 6            playerAvailable by role number
//         MarkPresenceButton            marks the roster's own player here, on this device only
//       CityPanelActions
//         VisitCityButton               moves the pawn of the player whose turn it is here
//         HospitalButton                builds this colour's hospital here
//         CityPanelSoundButton, CityPanelCloseButton
//   RegionChangePanel                   RegionChangePanel, view kRegionChangePanelView; always active
//     RegionPanel                       the panel that opens on a tapped region
//       RegionPanelName, RegionWaterLabel, RegionWaterCount
//       RegionWaterControls             RemoveWaterButton, AddWaterButton
//       RegionPreventionToken           shown while the shown region holds the token
//       AddPreventionTokenButton, RemovePreventionTokenButton, RegionPanelCloseButton
//   AllLane                             AllLane, view kAllLaneView; always active
//     LanePanel                         the panel that opens on a tapped lane
//       LanePanelName, RailActive, BuildLaneButton, DestroyLaneButton, LanePanelCloseButton
//   SoundManager                        SoundManager, SettingController
//     SoundPanel                        panelWhole
//       SoundPanelTitle
//       MusicRow: MusicLabel, MusicSlider, MusicPercentText, MuteMusicButton, UnmuteMusicButton
//       SfxRow: SfxLabel, SfxSlider, SfxPercentText, MuteSfxButton, UnmuteSfxButton
//       SoundPanelCloseButton
//   PlayerAll                           the roster
//     ShowRoleCard                      the enlarged card; pressing it hides it
//     HandMarker0 … 5                   showWhoDeckIsActive
//     ChooseTurnPanel                   choosePlayerTurnPanel
//       ChooseTurnTitle
//       ChooseTurnButton0 … 5           playerChooseUI, On_ChooseTurn(k), with ChooseTurnText0 … 5
//       RoleToNickChooseButton, NickToRoleChooseButton, ChooseTurnCloseButton
//   TableCheck                          TableCheck: the facilitator's warning of tables that differ
//     TablesDifferPanel
//       TablesDifferText, TablesDifferCloseButton
//   GameManager                         GameManager, view kGameManagerView; TurnBanner
//     PauseScreen                       the banner every peer shows while the clock is paused
//       PauseText
//     DisablerMove                      covers the board on a role player's peer outside its turn
//     Hands
//       Hand0 … Hand5                   PlayerHand
// The decks (board objects, then the interface):
//   PlayerDeck                          the player deck's tap target: a tap draws a card
//   PlayerDiscardTop                    CurrentEventCard: the most recent discard; a tap opens
//                                         PlayerDiscardPanel
//   InfectionDeck                       the infection deck's tap target: a tap draws a card
//   InfectionFaceUp                     CurrentInfectionCard: the last drawn infection card; a tap
//                                         opens InfectionDiscardPanel
//   CityEventDeck                       CityEventDeck, view kCityEventDeckView
//     LocalDeckButton                   the single-device deck build; hidden
//   (in MapDrawer) CloseAllPanelsButton the room master's: closes the board's panels for the room
//   (in BottomBar) HandDrawer           opened by HandDrawerButton ("Kartu") of DrawerButtons
//       HandDrawerTitle, Hands (moved here from GameManager: the hand on show),
//       DrawPlayerCardButton, OpenPlayerDiscardButton, DrawInfectionCardButton,
//       OpenInfectionDiscardButton, OpenInfectedCityButton, HandDrawerCloseButton
//   CityEventHandler                    CityEventHandler, view kCityEventHandlerView
//     CardPanel                         the card opened from a hand or the discard pile
//       CardPanelImage, CardPanelName, CardPanelText
//       DiscardCardButton, GiveToButton0 … 5 (one per role player, with GiveToText0 … 5),
//       CardPanelCloseButton
//     PlayerDiscardPanel                the player discard pile
//       PlayerDiscardTitle, PlayerDiscardContent (the pile, most recent first),
//       PlayerDiscardCloseButton
//   InfectionDecks                      InfectionDecksHandler, view kInfectionDecksHandlerView
//     InfectedCityPanel                 the nine first-infected cities, opened by
//       InfectedCityTitle,                OpenInfectedCityButton of HandDrawer
//       InfectedCityLine0 … 2, InfectedCityCloseButton (GlowUp)
//     InfectionShowCard                 the last drawn card, large, with InfectionShowName;
//                                         pressing it hides it
//     InfectionDiscardPanel             the infection discard pile, oldest first
//       InfectionDiscardTitle, InfectionDiscardContent, InfectionDiscardCloseButton
// A player card in a hand or in the discard pile is named PlayerCard:<name>, with CardName and
// CardText; a copy in the infection discard view is named InfectionCard:<name>, with CardName.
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
constexpr int kRegionOutlineOrder = 1;
constexpr int kLaneOrder = 2;
constexpr int kRegionMarkerOrder = 3;
constexpr int kHighlightOrder = 10;
constexpr int kCityOrder = 11;
constexpr int kCubeOrder = 12;
constexpr int kLabelOrder = 13;
constexpr int kHospitalOrder = 14;
constexpr int kTokenOrder = 16;
constexpr int kTrackOrder = 5;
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

// What a player reads beside a colour's shape.
const char* ColourLabel(CubeColor color) {
  switch (color) {
    case CubeColor::Yellow:
      return "Kuning";
    case CubeColor::Red:
      return "Merah";
    case CubeColor::Blue:
      return "Biru";
    case CubeColor::Black:
      return "Hitam";
  }
  return "";
}

const ColourNames& ColourOf(CubeColor color) {
  for (const ColourNames& colour : kColours) {
    if (colour.color == color) return colour;
  }
  return kColours[0];
}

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

// A colour as players read it wherever a colour matters: the shape of the colour's city marker,
// in its colour, and the colour's name beside it (<prefix>Chip, <prefix>Name).
void AddColourChip(SceneObject& parent, const std::string& prefix, const BoardConfig* board, CubeColor color) {
  std::string picture;
  if (board) picture = board->colorPictures[static_cast<size_t>(ColorIndex(color))].cityMarker;
  AddImage(parent, prefix + "Chip", std::move(picture));
  AddText(parent, prefix + "Name", ColourLabel(color));
}

// A control that opens `drawer` and closes `other` (one drawer at a time), or closes `drawer`
// when it is open; and the drawer's own close control.
platform::Button& AddDrawerButton(SceneObject& parent, const std::string& name, std::string caption,
                                  SceneObject& drawer, SceneObject& other) {
  platform::Button& button = AddButton(parent, name, std::move(caption), [&drawer, &other] {
    const bool open = !drawer.IsActive();
    if (open) other.SetActive(false);
    drawer.SetActive(open);
  });
  AddButton(drawer, drawer.Name() + "CloseButton", "Tutup", [&drawer] { drawer.SetActive(false); });
  return button;
}

template <class T>
T* At(const std::vector<T*>& list, size_t index) {
  return index < list.size() ? list[index] : nullptr;
}

// ---- the board ----------------------------------------------------------------------------------

struct Board {
  // The places of the interface (see the names above).
  SceneObject* turnStatus = nullptr;
  SceneObject* topBar = nullptr;
  SceneObject* playersDrawer = nullptr;
  SceneObject* mapDrawer = nullptr;
  SceneObject* turnControls = nullptr;
  SceneObject* drawerButtons = nullptr;
  SceneObject* greeting = nullptr;
  SceneObject* chooseTurnOpener = nullptr;
  platform::Camera* camera = nullptr;
  input::GestureDetector* gestures = nullptr;
  board::CityChangePanel* panel = nullptr;
  audio::SoundManager* sound = nullptr;
  players::PlayerAll* roster = nullptr;
  flow::GameManager* gameManager = nullptr;
  SceneObject* hud = nullptr;
  board::RegionChangePanel* regions = nullptr;
  board::AllLane* lanes = nullptr;
  rooms::ConnectionManager* leaving = nullptr;
  flow::OutbreakLevel* outbreak = nullptr;
  cards::CityEventDeck* playerDeck = nullptr;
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
  // A phone held upright frames the whole width of the board, not only its middle.
  if (board && board->map.height > 0) built.camera->SetMinimumAspect(board->map.width / board->map.height);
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

  SceneObject& drawer = *built.mapDrawer;
  AddButton(drawer, "CameraUpButton", "▲ Utara", [&steps] { steps._OnCameraMoveVertical(kCameraStep); });
  AddButton(drawer, "CameraDownButton", "▼ Selatan", [&steps] { steps._OnCameraMoveVertical(-kCameraStep); });
  AddButton(drawer, "CameraLeftButton", "◀ Barat", [&steps] { steps._OnCameraMoveHorizontal(-kCameraStep); });
  AddButton(drawer, "CameraRightButton", "▶ Timur", [&steps] { steps._OnCameraMoveHorizontal(kCameraStep); });
  AddButton(drawer, "ZoomInButton", "+ Dekat", [&steps] { steps._OnZoom(kZoomInSize); });
  AddButton(drawer, "ZoomOutButton", "− Seluruh peta", [&steps] { steps._OnZoom(kZoomOutSize); });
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
  city.regionChangePanel = built.regions ? built.regions->panel : nullptr;
  city.laneChangePanel = built.lanes ? built.lanes->panel : nullptr;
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
    // Each colour by the shape of its city marker, as in the supplies and the city panel.
    SceneObject& entry = Piece(hover, e.name, {x, 0});
    AddSprite(entry, board.colorPictures[index(e.color)].cityMarker, cubeSize, kHoverOrder);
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

// The regions: each border drawn, a water-purification marker that takes the taps with the region's
// count and name beside it, and the spot of the prevention token; the one token at its resting place.
void BuildRegions(platform::Scene& scene, const BoardConfig& board, Board& built) {
  board::RegionChangePanel& panel = *built.regions;
  SceneObject& token = scene.CreateObject("PreventionToken");
  token.SetPosition(At(board.preventionTokenOriginPosition));
  AddSprite(token, board.preventionToken.picture, {board.preventionToken.size, board.preventionToken.size},
            kTokenOrder);
  panel.preventionToken = &token;

  SceneObject& regions = scene.CreateObject("Regions");
  for (const Region& plan : board.regions) {
    SceneObject& object = Object(regions, plan.name);
    auto& border = object.AddComponent<platform::Outline>();
    border.SetPoints(plan.outline);
    border.SetColor({1, 1, 1, 0.55f});
    border.SetWidth(0.08f);
    border.SetDrawingOrder(kRegionOutlineOrder);

    auto& region = object.AddComponent<board::RegionAttribute>();
    region.rcp = &panel;
    region.mainCamera = built.camera;
    region.pa = built.roster;
    region.cityChangePanel = built.panel ? built.panel->panel : nullptr;
    region.laneChangePanel = built.lanes ? built.lanes->panel : nullptr;

    SceneObject& marker = Object(object, "PurifyWater");
    marker.SetPosition(At(plan.purifyWater));
    region.purifyWater = &AddSprite(marker, board.waterToken.picture, {board.waterToken.size, board.waterToken.size},
                                    kRegionMarkerOrder);
    region.purifyWater->SetColor({1, 1, 1, 0.3f});
    // The region answers taps on its marker; a city drawn over it wins there.
    auto& tap = object.AddComponent<platform::TapShape>(plan.tapRadius);
    tap.SetOffset(plan.purifyWater - object.Position().Xy());
    tap.SetOrder(kRegionMarkerOrder);
    AddLabel(Piece(marker, "Name", {0, -board.waterToken.size * 0.75f}), plan.name, 0.45f, kLabelOrder);
    region.waterQtyText = &AddLabel(Piece(marker, "WaterCount", {board.waterToken.size * 0.6f, 0}), "0", 0.45f,
                                    kLabelOrder);
    region.waterQtyText->Object().SetActive(false);
    SceneObject& spot = Object(object, "PreventionTokenSpot");
    spot.SetPosition(At(plan.preventionTokenSpot));
    region.preventionTokenSpot = &spot;
    panel.allregion.push_back(&region);
  }
}

// The rail lanes: each picture stretched from one city to the other, faded until built, with a tap
// area along it wider than the line so a finger finds it.
void BuildLanes(platform::Scene& scene, const BoardConfig& board, Board& built) {
  board::AllLane& all = *built.lanes;
  SceneObject& lanes = scene.CreateObject("Lanes");
  constexpr float kDegrees = 3.14159265f / 180;
  constexpr float kTapWidth = 0.6f;
  for (const Lane& plan : board.lanes) {
    const std::string& a = board.cities.at(static_cast<size_t>(plan.cityA)).cityName;
    const std::string& b = board.cities.at(static_cast<size_t>(plan.cityB)).cityName;
    SceneObject& object = Object(lanes, "Lane " + a + " - " + b);
    object.SetPosition(At(plan.position));
    auto& picture = AddSprite(object, board.lanePicture, {plan.length, board.laneWidth}, kLaneOrder);
    picture.SetRotation(plan.angleDegrees * kDegrees);
    auto& tap = object.AddComponent<platform::TapShape>(Vector2{plan.length, std::max(kTapWidth, board.laneWidth)});
    tap.SetRotation(plan.angleDegrees * kDegrees);
    tap.SetOrder(kLaneOrder);
    auto& lane = object.AddComponent<board::LaneAttribute>();
    lane.al = &all;
    lane.laneName = "Jalur " + a + " \u2013 " + b;
    lane.picture = &picture;
    lane.mainCamera = built.camera;
    lane.cityChangePanel = built.panel ? built.panel->panel : nullptr;
    lane.regionChangePanel = built.regions ? built.regions->panel : nullptr;
    lane.ShowBuilt();
    all.ListEveryLane.push_back(&lane);
  }
}

// ---- the interface ------------------------------------------------------------------------------

void BuildRegionPanel(platform::Scene& scene, const BoardConfig* board, Board& built) {
  SceneObject& object = scene.CreateObject("RegionChangePanel");
  object.AddComponent<net::NetIdentity>(kRegionChangePanelView);
  auto& panel = object.AddComponent<board::RegionChangePanel>();
  built.regions = &panel;
  panel.pa = built.roster;
  panel.mainCamera = built.camera;
  panel.gd = built.gestures;
  SceneObject& shown = Object(object, "RegionPanel", false);
  panel.panel = &shown;
  panel.regionNamePanel = &AddText(shown, "RegionPanelName");
  AddText(shown, "RegionWaterLabel", "Penjernih air di wilayah ini");
  panel.waterPurifyQtyUI = &AddText(shown, "RegionWaterCount", "0");
  SceneObject& water = Object(shown, "RegionWaterControls");
  AddButton(water, "RemoveWaterButton", "−", [&panel] { panel._OnRemoveWaterPurify(); });
  AddButton(water, "AddWaterButton", "+", [&panel] { panel._OnAddWaterPurify(); });
  panel.preventionTokenUI =
      &AddImage(shown, "RegionPreventionToken", board ? board->preventionToken.picture : std::string(), false);
  AddButton(shown, "AddPreventionTokenButton", "Pasang token pencegahan", [&panel] { panel._OnAddPreventionToken(); });
  AddButton(shown, "RemovePreventionTokenButton", "Angkat token pencegahan",
            [&panel] { panel._OnRemovePreventionToken(); });
  AddButton(shown, "RegionPanelCloseButton", "Tutup", [&panel] { panel._OnCloseRegionChangePanel(); });
}

void BuildLanePanel(platform::Scene& scene, Board& built) {
  SceneObject& object = scene.CreateObject("AllLane");
  object.AddComponent<net::NetIdentity>(kAllLaneView);
  auto& all = object.AddComponent<board::AllLane>();
  built.lanes = &all;
  all.pa = built.roster;
  all.mainCamera = built.camera;
  all.gd = built.gestures;
  SceneObject& shown = Object(object, "LanePanel", false);
  all.panel = &shown;
  all.laneNamePanel = &AddText(shown, "LanePanelName");
  all.railActive = &AddText(shown, "RailActive", "Jalur kereta sudah dibangun").Object();
  all.railActive->SetActive(false);
  AddButton(shown, "BuildLaneButton", "Bangun jalur", [&all] { all._OnButtonBuildLane(); });
  AddButton(shown, "DestroyLaneButton", "Bongkar jalur", [&all] { all._OnButtonDestroyLane(); });
  AddButton(shown, "LanePanelCloseButton", "Tutup", [&all] { all._OnCloseLanePanel(); });
}

void BuildCityPanel(platform::Scene& scene, const BoardConfig* board, Board& built) {
  SceneObject& object = scene.CreateObject("CityChangePanel");
  object.AddComponent<net::NetIdentity>(kCityChangePanelView);
  auto& panel = object.AddComponent<board::CityChangePanel>();
  built.panel = &panel;
  built.roster->ccp = &panel;
  panel.mainCamera = built.camera;
  // The page's city panel stands at the right of a wide window and along the bottom of a tall one.
  panel.focusShift = {0.16f, 0.08f};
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

  // One row per colour: the colour's shape and name, the count, then take one off and put one on,
  // so that neither a colour-blind player nor a narrow screen can mistake one row for another.
  const struct {
    CubeColor color;
    platform::Text* board::CityChangePanel::*count;
    void (board::CityChangePanel::*minus)();
    void (board::CityChangePanel::*plus)();
  } rows[] = {
      {CubeColor::Yellow, &board::CityChangePanel::yellowCubePanel, &board::CityChangePanel::_OnYellowMinus,
       &board::CityChangePanel::_OnYellowPlus},
      {CubeColor::Red, &board::CityChangePanel::redCubePanel, &board::CityChangePanel::_OnRedMinus,
       &board::CityChangePanel::_OnRedPlus},
      {CubeColor::Blue, &board::CityChangePanel::blueCubePanel, &board::CityChangePanel::_OnBlueMinus,
       &board::CityChangePanel::_OnBluePlus},
      {CubeColor::Black, &board::CityChangePanel::blackCubePanel, &board::CityChangePanel::_OnBlackMinus,
       &board::CityChangePanel::_OnBlackPlus},
  };
  for (const auto& r : rows) {
    const ColourNames& colour = ColourOf(r.color);
    const std::string name = colour.name;
    SceneObject& row = Object(shown, "CubeRow" + name);
    AddColourChip(row, "CubeRow" + name, board, r.color);
    panel.*r.count = &AddText(row, "CityPanel" + name + "Count", "0");
    AddButton(row, name + "MinusButton", "−", [&panel, send = r.minus] { (panel.*send)(); });
    AddButton(row, name + "PlusButton", "+", [&panel, send = r.plus] { (panel.*send)(); });
  }
  SceneObject& pawns = Object(shown, "CityPanelPawns");
  for (int role = 0; role < kRoles; ++role) {
    std::string picture;
    if (board && static_cast<size_t>(role) < board->roles.size()) picture = board->roles[role].pawnPicture;
    panel.playerAvailable.push_back(&AddImage(pawns, "CityPanelPawn" + std::to_string(role), picture, false));
  }
  // Marks the roster's own player here on this device only, as a note to oneself.
  AddButton(pawns, "MarkPresenceButton", "Tandai saya di sini", [&panel] { panel._OnClickVisitCity(); });
  SceneObject& actions = Object(shown, "CityPanelActions");
  panel.pawnOrderBase = kPawnOrder;
  panel.visitCityButton = &AddButton(actions, "VisitCityButton", "Kunjungi", [&panel] { panel._OnVisitCity(); });
  AddButton(actions, "HospitalButton", "Rumah sakit", [&panel] { panel._OnHospital(); });
  AddButton(actions, "CityPanelSoundButton", "Suara", [&panel] { panel._OnButtonOpenMusicSetting(); });
  AddButton(actions, "CityPanelCloseButton", "Tutup", [&panel] {
    panel._OnClickClosePanel();
    panel.ReturnToRememberedView();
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
  AddText(panel, "SoundPanelTitle", "Suara");
  SceneObject& musicRow = Object(panel, "MusicRow");
  AddText(musicRow, "MusicLabel", "Musik");
  sound.musicSlide = labels.musicSlide = &AddSlider(musicRow, "MusicSlider");
  labels.musicTM = &AddText(musicRow, "MusicPercentText");
  SceneObject& sfxRow = Object(panel, "SfxRow");
  AddText(sfxRow, "SfxLabel", "Efek");
  sound.sfxSlide = labels.sfxSlide = &AddSlider(sfxRow, "SfxSlider");
  labels.sfxTM = &AddText(sfxRow, "SfxPercentText");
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
  AddButton(musicRow, "MuteMusicButton", "Musik mati", thenLabels([&sound] { sound._OnButtonMuteMusic(); }));
  AddButton(musicRow, "UnmuteMusicButton", "Musik hidup", thenLabels([&sound] { sound._OnButtonTurnOnMusic(); }));
  AddButton(sfxRow, "MuteSfxButton", "Efek mati", thenLabels([&sound] { sound._OnButtonMuteSFX(); }));
  AddButton(sfxRow, "UnmuteSfxButton", "Efek hidup", thenLabels([&sound] { sound._OnButtonTurnOnSFX(); }));
  AddButton(panel, "SoundPanelCloseButton", "Tutup", [&sound] { sound._OnButtonClosePanel(); });
  AddButton(*built.drawerButtons, "SoundButton", "Suara", [&sound] { sound._OnButtonOpenPanel(); });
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
  // Nobody has visited a city yet.
  roster.playerCity.assign(kSeats, nullptr);

  // Each supply with what it is: a cube colour's shape and name, the rail, the water tokens.
  SceneObject& supply = Object(*built.topBar, "SupplyPanel");
  const struct {
    CubeColor color;
    platform::Text* players::PlayerAll::*text;
  } cubes[] = {
      {CubeColor::Yellow, &players::PlayerAll::yellowCube},
      {CubeColor::Red, &players::PlayerAll::redCube},
      {CubeColor::Blue, &players::PlayerAll::blueCube},
      {CubeColor::Black, &players::PlayerAll::blackCube},
  };
  for (const auto& cube : cubes) {
    const std::string name = ColourOf(cube.color).name;
    SceneObject& entry = Object(supply, "Supply" + name);
    AddColourChip(entry, "Supply" + name, board, cube.color);
    roster.*cube.text = &AddText(entry, name + "SupplyText");
  }
  const struct {
    const char* name;
    const char* label;
    std::string picture;
    platform::Text* players::PlayerAll::*text;
  } pieces[] = {
      {"Rail", "Rel", board ? board->lanePicture : std::string(), &players::PlayerAll::rail},
      {"WaterToken", "Air bersih", board ? board->waterToken.picture : std::string(), &players::PlayerAll::waterToken},
  };
  for (const auto& piece : pieces) {
    SceneObject& entry = Object(supply, std::string("Supply") + piece.name);
    AddImage(entry, std::string("Supply") + piece.name + "Chip", piece.picture);
    AddText(entry, std::string("Supply") + piece.name + "Name", piece.label);
    roster.*piece.text = &AddText(entry, std::string(piece.name) + "SupplyText");
  }

  // Seats beyond the players in the room stay hidden; the roster shows the present ones.
  SceneObject& indicators = Object(*built.topBar, "TurnIndicators");
  for (int k = 0; k < kSeats; ++k) {
    platform::Image& indicator = AddImageButton(indicators, "TurnIndicator" + std::to_string(k), nullptr, false);
    roster.playerNumberUI.push_back(&indicator);
    roster.roleUI.push_back(&AddText(indicator.Object(), "RoleLabel" + std::to_string(k)));
  }

  SceneObject& drawer = *built.playersDrawer;
  roster.RoleToNickToggleButton =
      &AddButton(drawer, "RoleToNickButton", "Tampilkan nama", [&roster] { roster._OnButtonChangeRoleToNick(); }).Object();
  roster.NickToRoleToggleButton =
      &AddButton(drawer, "NickToRoleButton", "Tampilkan peran", [&roster] { roster._OnButtonChangeNickToRole(); }, false)
           .Object();
  AddButton(drawer, "RosterNextTurnButton", "Giliran berikut", [&roster] { roster._OnButtonNextTurn(); });
  built.chooseTurnOpener =
      &AddButton(drawer, "OpenChooseTurnButton", "Pilih giliran", [&roster] { roster._OnOpenChoosePlayerTurn(); })
           .Object();
  SceneObject& giveCard = Object(drawer, "GiveCardButtons");
  for (int k = 0; k < kSeats; ++k) {
    roster.playerButtonOfflineGiveCardUI.push_back(&AddButton(giveCard, "GiveCardButton" + std::to_string(k),
                                                              "Beri ke P" + std::to_string(k + 1), nullptr, false));
  }

  roster.showRoleCard = &AddImageButton(object, "ShowRoleCard", nullptr, false);
  roster.showRoleCard->GetComponent<platform::Button>()->OnClick().AddListener(
      [card = &roster.showRoleCard->Object()] { card->SetActive(false); });
  for (int k = 0; k < kSeats; ++k) {
    roster.showWhoDeckIsActive.push_back(&AddImage(object, "HandMarker" + std::to_string(k), {}, false));
  }

  SceneObject& choose = Object(object, "ChooseTurnPanel", false);
  roster.choosePlayerTurnPanel = &choose;
  AddText(choose, "ChooseTurnTitle", "Pilih giliran");
  for (int k = 0; k < kSeats; ++k) {
    platform::Image& button = AddImageButton(choose, "ChooseTurnButton" + std::to_string(k), nullptr, false);
    roster.playerChooseUI.push_back(&button);
    roster.playerChooseUIButtonText.push_back(&AddText(button.Object(), "ChooseTurnText" + std::to_string(k)));
  }
  roster.RoleToNickToggleButtonChoose =
      &AddButton(choose, "RoleToNickChooseButton", "Tampilkan nama", [&roster] { roster._OnButtonChangeRoleToNickChoose(); })
           .Object();
  roster.NickToRoleToggleButtonChoose =
      &AddButton(choose, "NickToRoleChooseButton", "Tampilkan peran", [&roster] { roster._OnButtonChangeNickToRoleChoose(); },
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
  if (built.panel) built.panel->turn = &gm;
  gm.pa = built.roster;
  gm.sm = built.sound;

  auto& banner = object.AddComponent<flow::TurnBanner>();
  banner.gm = &gm;
  banner.banner = &AddText(*built.turnStatus, "TurnBannerText");
  banner.yourTurn = &AddText(*built.turnStatus, "YourTurnText", "Giliranmu!").Object();
  banner.yourTurn->SetActive(false);
  gm.timeText = &AddText(*built.turnStatus, "GameTimeText", "00:00:00");
  gm.welcomeText = &AddText(*built.greeting, "WelcomeText");
  gm.roleStart = &AddImage(*built.greeting, "RoleStartImage");
  AddButton(*built.greeting, "GreetingCloseButton", "Mengerti",
            [greeting = built.greeting] { greeting->SetActive(false); });
  AddText(*built.playersDrawer, "CardChangeRoleLabel", "Peran giliran ini:");
  gm.cardChangeRole = &AddImage(*built.playersDrawer, "CardChangeRole");
  SceneObject& controls = *built.turnControls;
  // Hidden until the greeting shows it on the room master's peer.
  gm.buttonPlay = &AddButton(controls, "EndSetupButton", "Play", [&gm] { gm.EndSetup(); }, false).Object();
  gm.buttonNext = &AddButton(controls, "NextTurnButton", "Akhiri giliran", [&gm] { gm.On_EndTurn(); }, false).Object();
  gm.pauseButton = &AddButton(controls, "PauseButton", "Jeda", [&gm] { gm.StopStartClock(); }).Object();
  gm.playButton = &AddButton(controls, "PlayButton", "Lanjut", [&gm] { gm.StopStartClock(); }, false).Object();
  gm.buttonEnd = &AddButton(controls, "EndButton", "Selesai", nullptr).Object();
  gm.pauseScreen = &Object(object, "PauseScreen", false);
  AddText(*gm.pauseScreen, "PauseText", "Permainan dijeda");
  gm.disablerMove = &AddImage(object, "DisablerMove", {}, false).Object();
  SceneObject& hands = Object(object, "Hands");
  for (int k = 0; k < kSeats; ++k) gm.PlayerHand.push_back(&Object(hands, "Hand" + std::to_string(k)));

  // The roster's controls that reach the game manager.
  players::PlayerAll& roster = *built.roster;
  for (int k = 0; k < kSeats; ++k) {
    roster.playerChooseUI[k]->GetComponent<platform::Button>()->OnClick().AddListener([&gm, k] { gm.On_ChooseTurn(k); });
  }
  // First in the turn's controls: the local player's role, always in view.
  roster.roleCard = &AddImageButton(*built.turnControls, "RoleCard", nullptr);
  roster.roleCard->Object().SetAsFirstSibling();
  roster.roleCard->GetComponent<platform::Button>()->OnClick().AddListener(
      [&gm, card = roster.roleCard] { gm.ShowCard(card); });
}

// The check that every peer holds one table, and the way out of the game (in the menu drawer).
void BuildTableCheckAndLeaving(platform::Scene& scene, Board& built) {
  SceneObject& checkObject = scene.CreateObject("TableCheck");
  auto& check = checkObject.AddComponent<flow::TableCheck>();
  SceneObject& warning = Object(checkObject, "TablesDifferPanel", false);
  check.warningPanel = warning.Ref();
  check.warningText = &AddText(warning, "TablesDifferText");
  AddButton(warning, "TablesDifferCloseButton", "Tutup", [&check] { check._OnCloseWarning(); });
  if (built.gameManager) built.gameManager->tableCheck = &check;

  // The way out sits in the menu drawer, with the camera's controls.
  auto& manager = built.hud->AddComponent<rooms::ConnectionManager>();
  built.leaving = &manager;
  AddButton(*built.mapDrawer, "LeaveGameButton", "Keluar dari permainan", [&manager] { manager.DisconnectPlayer(); });
}


// ---- the decks ----------------------------------------------------------------------------------

constexpr int kPileOrder = 15;

// The picture of the yellow cards of a kind: their band is light, so the name on it is dark.
std::string YellowCardPicture(const BoardConfig* board, std::string ColorPictures::*kind) {
  return board ? board->colorPictures[static_cast<size_t>(ColorIndex(CubeColor::Yellow))].*kind : std::string();
}

// A card's name on its coloured band: white, or ink on a light band.
void NameOnBand(platform::Text& name, bool lightBand) {
  if (lightBand) name.SetColor({0.063f, 0.137f, 0.165f, 1});
}

cards::PlayerCardData CardData(const PlayerCard& card) {
  return {card.name, card.descriptionCard, card.cardSprite, card.tag};
}

// A board pile: its picture, and a tap shape the size of a card.
SceneObject& BuildPile(platform::Scene& scene, const std::string& name, const BoardConfig& board, Vector2 at,
                       const std::string& picture, bool shown) {
  SceneObject& pile = scene.CreateObject(name);
  pile.SetPosition(At(at));
  pile.SetActive(shown);
  AddSprite(pile, picture, board.piles.cardSize, kPileOrder);
  pile.AddComponent<platform::TapShape>(board.piles.cardSize).SetOrder(kPileOrder);
  return pile;
}

void BuildPlayerDeck(platform::Scene& scene, const BoardConfig* board, Board& built) {
  SceneObject& deckObject = scene.CreateObject("CityEventDeck");
  deckObject.AddComponent<net::NetIdentity>(kCityEventDeckView);
  auto& deck = deckObject.AddComponent<cards::CityEventDeck>();
  built.playerDeck = &deck;
  deck.gm = built.gameManager;
  deck.sm = built.sound;

  SceneObject& handlerObject = scene.CreateObject("CityEventHandler");
  handlerObject.AddComponent<net::NetIdentity>(kCityEventHandlerView);
  auto& handler = handlerObject.AddComponent<cards::CityEventHandler>();
  handler.gm = built.gameManager;
  handler.sm = built.sound;
  handler.gd = built.gestures;
  deck.ceh = &handler;

  // A card copy: its picture, name and text, opening the card panel when clicked.
  const std::string lightBand = YellowCardPicture(board, &ColorPictures::cityCard);
  deck.makeCard = [&handler, lightBand](SceneObject& container, const cards::PlayerCardData& card,
                                        int) -> cards::CityEventCard& {
    platform::Image& image = AddImage(container, "PlayerCard:" + card.name, card.cardSprite);
    auto& copy = image.Object().AddComponent<cards::CityEventCard>();
    NameOnBand(AddText(image.Object(), "CardName", card.name), card.cardSprite == lightBand);
    AddText(image.Object(), "CardText", card.descriptionCard);
    image.Object().AddComponent<platform::Button>().OnClick().AddListener([&handler, &copy] { handler.ShowAction(copy); });
    return copy;
  };

  const rooms::RoomController* controller = rooms::RoomController::room(scene.GetApp());
  const bool roomMaster = controller && controller->isRoomMaster;
  // The facilitator's, in the menu drawer.
  AddButton(*built.mapDrawer, "CloseAllPanelsButton", "Tutup panel semua pemain", [&deck] { deck.CloseAllPanel(); },
            roomMaster);
  AddButton(deckObject, "LocalDeckButton", "Dek lokal", [&deck] { deck.InstantiateDeck(); }, false);

  // The card panel.
  SceneObject& panel = Object(handlerObject, "CardPanel", false);
  handler.cardPanel = &panel;
  handler.cardImage = &AddImage(panel, "CardPanelImage");
  handler.cardName = &AddText(panel, "CardPanelName");
  handler.cardDesc = &AddText(panel, "CardPanelText");
  AddButton(panel, "DiscardCardButton", "Buang", [&handler] { handler.Discard(); });
  // On the handler's object, which is always active, so that its start-up runs before the panel opens.
  auto& give = handlerObject.AddComponent<cards::CardPanelHandler>();
  if (board) {
    for (const Role& role : board->roles) give.roleName.push_back(role.roleName);
  }
  for (int k = 0; k < kSeats; ++k) {
    platform::Button& button = AddButton(panel, "GiveToButton" + std::to_string(k), "Beri",
                                         [&handler, k] { handler.GivePlayer(k); });
    // The caption is the text the give control shows.
    give.giveButtons.push_back(&button.Object());
    platform::Text* caption = button.Object().FindChild("Caption")->GetComponent<platform::Text>();
    caption->Object().SetName("GiveToText" + std::to_string(k));
    give.playerButtons.push_back(caption);
  }
  AddButton(panel, "CardPanelCloseButton", "Tutup", [&handler] { handler._OnCloseCardPanel(); });

  // The discard pile and its panel.
  SceneObject& discardPanel = Object(handlerObject, "PlayerDiscardPanel", false);
  handler.discardPilePanel = &discardPanel;
  AddText(discardPanel, "PlayerDiscardTitle", "Tumpukan buangan kartu pemain");
  handler.discardContent = &Object(discardPanel, "PlayerDiscardContent");
  if (built.gameManager) {
    for (SceneObject* hand : built.gameManager->PlayerHand) handler.players.push_back(hand);
  }
  handler.players.push_back(handler.discardContent);

  deck.panelsToClose = {built.panel ? built.panel->panel : nullptr, &panel, &discardPanel};
  if (!board) return;
  for (const PlayerCard& card : board->deckList) deck.deckList.push_back(CardData(card));
  for (const PlayerCard& card : board->eventList) deck.eventList.push_back(CardData(card));
  for (const PlayerCard& card : board->pandemicList) deck.pandemicList.push_back(CardData(card));

  SceneObject& pile = BuildPile(scene, "PlayerDeck", *board, board->piles.playerDeck, board->piles.playerBack, true);
  auto& tap = pile.AddComponent<cards::DrawObjectHandler>();
  tap.deckType = cards::DrawObjectHandler::Type::CityEvent;
  tap.cityDeck = &deck;
  tap.gd = built.gestures;

  // Active from the start, so that it follows the pile each frame; no picture while the pile is empty.
  SceneObject& top = BuildPile(scene, "PlayerDiscardTop", *board, board->piles.playerDiscard, {}, true);
  auto& current = top.AddComponent<cards::CurrentEventCard>();
  current.discardPile = &discardPanel;
  current.discardContent = handler.discardContent;
  current.gd = built.gestures;
  AddButton(discardPanel, "PlayerDiscardCloseButton", "Tutup", [&current] { current._OnButtonCloseDiscard(); });
}

void BuildInfectionDeck(platform::Scene& scene, const BoardConfig& board, Board& built) {
  SceneObject& object = scene.CreateObject("InfectionDecks");
  object.AddComponent<net::NetIdentity>(kInfectionDecksHandlerView);
  auto& infection = object.AddComponent<cards::InfectionDecksHandler>();
  infection.ccp = built.panel;
  infection.pa = built.roster;
  infection.sm = built.sound;
  infection.gd = built.gestures;
  for (size_t i = 0; i < board.infectionCards.size(); ++i) {
    const InfectionCard& card = board.infectionCards[i];
    infection.Cards.push_back({card.name, card.id, card.cardSprite});
    infection.sortedCity.push_back(static_cast<int>(i));
  }
  if (auto* handler = scene.FindObjectOfType<cards::CityEventHandler>(platform::FindInactive::Include)) handler->infectionDeck = &infection;

  SceneObject& message = Object(object, "InfectedCityPanel", false);
  infection.infectedCityPanel = &message;
  AddText(message, "InfectedCityTitle", "Infeksi pertama: kota-kota ini sudah terjangkit");
  for (size_t line = 0; line < infection.allInfectedCityTMP.size(); ++line) {
    infection.allInfectedCityTMP[line] = &AddText(message, "InfectedCityLine" + std::to_string(line));
  }
  AddButton(message, "InfectedCityCloseButton", "Lihat di peta", [&infection] { infection.GlowUp(); });

  platform::Image& large = AddImageButton(object, "InfectionShowCard", nullptr, false);
  large.GetComponent<platform::Button>()->OnClick().AddListener([card = &large.Object()] { card->SetActive(false); });
  infection.infectionShowCard = &large;
  infection.infectionShowName = &AddText(large.Object(), "InfectionShowName");

  SceneObject& discardPanel = Object(object, "InfectionDiscardPanel", false);
  AddText(discardPanel, "InfectionDiscardTitle", "Tumpukan buangan kartu infeksi");
  infection.discardContent = &Object(discardPanel, "InfectionDiscardContent");
  const std::string lightBand = YellowCardPicture(&board, &ColorPictures::infectionCard);
  infection.makeCard = [lightBand](SceneObject& container, const cards::InfectionCardData& card,
                                   int) -> SceneObject& {
    platform::Image& image = AddImage(container, "InfectionCard:" + card.name, card.cardSprite);
    NameOnBand(AddText(image.Object(), "CardName", card.name), card.cardSprite == lightBand);
    return image.Object();
  };

  SceneObject& pile = BuildPile(scene, "InfectionDeck", board, board.piles.infectionDeck, board.piles.infectionBack, true);
  auto& tap = pile.AddComponent<cards::DrawObjectHandler>();
  tap.deckType = cards::DrawObjectHandler::Type::Infection;
  tap.infectionDeck = &infection;
  tap.gd = built.gestures;

  SceneObject& faceUp =
      BuildPile(scene, "InfectionFaceUp", board, board.piles.infectionDiscard, board.piles.infectionBack, false);
  infection.currentCardSprite = faceUp.GetComponent<platform::Sprite>();
  auto& current = faceUp.AddComponent<cards::CurrentInfectionCard>();
  current.deck = &infection;
  current.discardPile = &discardPanel;
  current.gd = built.gestures;
  AddButton(discardPanel, "InfectionDiscardCloseButton", "Tutup", [&current] { current._OnButtonCloseDiscard(); });
}

// The cards' drawer of the bottom band: the hand on show, and the decks and discard piles within
// reach of a thumb wherever the camera stands. One drawer is open at a time.
void BuildCardsDrawer(platform::Scene& scene, Board& built) {
  auto* deck = scene.FindObjectOfType<cards::CityEventDeck>(platform::FindInactive::Include);
  auto* handler = scene.FindObjectOfType<cards::CityEventHandler>(platform::FindInactive::Include);
  auto* infection = scene.FindObjectOfType<cards::InfectionDecksHandler>(platform::FindInactive::Include);
  SceneObject* bottom = built.playersDrawer ? built.playersDrawer->Parent() : nullptr;
  if (!deck || !handler || !bottom || !built.gameManager || built.gameManager->PlayerHand.empty()) return;
  SceneObject& drawer = Object(*bottom, "HandDrawer", false);
  drawer.SetSiblingIndex(built.playersDrawer->GetSiblingIndex());
  AddText(drawer, "HandDrawerTitle", "Kartu di tangan");
  if (SceneObject* hands = built.gameManager->PlayerHand.front()->Parent()) hands->SetParent(&drawer);
  input::GestureDetector* gd = built.gestures;
  AddButton(drawer, "DrawPlayerCardButton", "Ambil kartu pemain", [deck] { deck->DrawCard(); });
  AddButton(drawer, "OpenPlayerDiscardButton", "Buangan pemain", [handler, gd] {
    if (handler->discardPilePanel) handler->discardPilePanel->SetActive(true);
    if (gd) gd->isPanelOpen = true;
  });
  if (infection) {
    // The first infections' message, opened from here; the start of play highlights the cities.
    AddButton(drawer, "OpenInfectedCityButton", "Infeksi pertama", [infection] {
      if (infection->infectedCityPanel) infection->infectedCityPanel->SetActive(true);
    });
    AddButton(drawer, "DrawInfectionCardButton", "Ambil kartu infeksi", [infection] { infection->DrawCard(); });
    AddButton(drawer, "OpenInfectionDiscardButton", "Buangan infeksi", [infection, gd] {
      infection->ShowDiscardPile();
      if (SceneObject* panel = infection->discardContent ? infection->discardContent->Parent() : nullptr) {
        panel->SetActive(true);
      }
      if (gd) gd->isPanelOpen = true;
    });
  }
  AddButton(drawer, "HandDrawerCloseButton", "Tutup", [&drawer] { drawer.SetActive(false); });

  SceneObject* others[] = {built.playersDrawer, built.mapDrawer};
  AddButton(*built.drawerButtons, "HandDrawerButton", "Kartu", [&drawer, others] {
    const bool open = !drawer.IsActive();
    if (open) {
      for (SceneObject* other : others) {
        if (other) other->SetActive(false);
      }
    }
    drawer.SetActive(open);
  }).Object().SetSiblingIndex(0);
  // The other drawers' controls close this one as they open theirs.
  for (const char* name : {"PlayersDrawerButton", "MapDrawerButton"}) {
    SceneObject* opener = built.drawerButtons->FindChild(name);
    platform::Button* button = opener ? opener->GetComponent<platform::Button>() : nullptr;
    if (button) button->OnClick().AddListener([&drawer] { drawer.SetActive(false); });
  }
}

// ---- the end of a game ----------------------------------------------------------------------------

// The outbreak track (a marker on every level, only the current one shown) and the infection-rate
// track (one marker moved from space to space); each space takes taps.
void BuildTracks(platform::Scene& scene, const BoardConfig& board, Board& built) {
  constexpr float kSpaceSize = 1.6f;
  const Vector2 size{kSpaceSize, kSpaceSize};
  auto space = [&](SceneObject& track, const std::string& name, const TrackLevel& level, const std::string& picture) -> SceneObject& {
    SceneObject& object = Object(track, name);
    object.SetPosition(At(level.position));
    AddSprite(object, picture, size, kTrackOrder);
    AddLabel(Piece(object, "Label", {0, -kSpaceSize * 0.7f}), level.label, 0.5f, kLabelOrder);
    object.AddComponent<platform::TapShape>(kSpaceSize / 2).SetOrder(kTrackOrder);
    return object;
  };

  SceneObject& outbreakTrack = scene.CreateObject("OutbreakTrack");
  outbreakTrack.AddComponent<net::NetIdentity>(kOutbreakLevelView);
  auto& outbreak = outbreakTrack.AddComponent<flow::OutbreakLevel>();
  outbreak.currentLevel = board.outbreakTrack.currentLevel;
  outbreak.sm = built.sound;
  outbreak.gd = built.gestures;
  for (size_t i = 0; i < board.outbreakTrack.levels.size(); ++i) {
    SceneObject& object = space(outbreakTrack, "OutbreakSpace" + std::to_string(i), board.outbreakTrack.levels[i],
                                board.outbreakTrack.spacePicture);
    auto& mark = object.AddComponent<flow::OutbreakMark>();
    mark.myLevel = static_cast<int>(i);
    mark.obl = &outbreak;
    outbreak.allLevel.push_back(&AddSprite(Piece(object, "Marker", {}), board.outbreakTrack.markerPicture,
                                           size * 0.8f, kTrackOrder + 1));
  }

  SceneObject& rateTrack = scene.CreateObject("InfectionRateTrack");
  rateTrack.AddComponent<net::NetIdentity>(kRateLevelView);
  auto& rate = rateTrack.AddComponent<flow::RateLevel>();
  rate.currentLevel = board.infectionRateTrack.currentLevel;
  rate.sm = built.sound;
  rate.gd = built.gestures;
  for (size_t i = 0; i < board.infectionRateTrack.levels.size(); ++i) {
    SceneObject& object = space(rateTrack, "RateSpace" + std::to_string(i), board.infectionRateTrack.levels[i],
                                board.infectionRateTrack.spacePicture);
    auto& mark = object.AddComponent<flow::RateMark>();
    mark.indexLevel = static_cast<int>(i);
    mark.rl = &rate;
    rate.allLevel.push_back(&object);
  }
  SceneObject& marker = Object(rateTrack, "RateMarker");
  AddSprite(marker, board.infectionRateTrack.markerPicture, size * 0.8f, kTrackOrder + 1);
  rate.mark = &marker;
  built.outbreak = &outbreak;
}

// The research track (a tap on it opens the panel that completes and takes back researches), the
// defeat checks, and the two end screens over the whole screen.
void BuildResearchAndEnd(platform::Scene& scene, const BoardConfig& board, Board& built) {
  SceneObject& researchObject = scene.CreateObject("ResearchTrack");
  researchObject.AddComponent<net::NetIdentity>(kResearchControllerView);
  auto& research = researchObject.AddComponent<flow::ResearchController>();
  research.sm = built.sound;
  // One tap area over the row of markers.
  Vector2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
  for (const ResearchMarker& plan : board.research) {
    low = {std::min(low.x, plan.position.x), std::min(low.y, plan.position.y)};
    high = {std::max(high.x, plan.position.x), std::max(high.y, plan.position.y)};
  }
  if (!board.research.empty()) {
    constexpr float kMarkerSize = 1.8f;
    researchObject.SetPosition(At((low + high) * 0.5f));
    auto& tap = researchObject.AddComponent<platform::TapShape>(
        Vector2{high.x - low.x + kMarkerSize, high.y - low.y + kMarkerSize});
    tap.SetOrder(kTrackOrder);
    for (const ResearchMarker& plan : board.research) {
      const char* name = ColourOf(plan.color).name;
      SceneObject& marker = Object(researchObject, std::string("Research") + name);
      marker.SetPosition(At(plan.position));
      AddSprite(marker, plan.picture, {kMarkerSize, kMarkerSize}, kTrackOrder);
      research.activeResearch.push_back(&marker);
    }
  }
  SceneObject& panel = Object(researchObject, "ResearchPanel", false);
  research.researchPanel = &panel;
  AddText(panel, "ResearchPanelTitle", "Riset");
  research.countText = &AddText(panel, "ResearchCount");
  for (size_t id = 0; id < board.research.size(); ++id) {
    const char* name = ColourOf(board.research[id].color).name;
    SceneObject& row = Object(panel, std::string("ResearchRow") + name);
    AddText(row, "Name", ColourLabel(board.research[id].color));
    const int researchId = static_cast<int>(id);
    AddButton(row, std::string("UndoResearch") + name + "Button", "Batalkan",
              [&research, researchId] { research._OnClickResearchpPlus(researchId); });
    AddButton(row, std::string("CompleteResearch") + name + "Button", "Selesai",
              [&research, researchId] { research._OnClickResearchpMinus(researchId); });
  }
  AddButton(panel, "ResearchPanelCloseButton", "Tutup", [&research] { research._OnCloseResearchPanel(); });

  SceneObject& loseObject = scene.CreateObject("LoseController");
  loseObject.AddComponent<net::NetIdentity>(kLoseControllerView);
  auto& lose = loseObject.AddComponent<flow::LoseController>();
  lose.pa = built.roster;
  lose.obl = built.outbreak;
  lose.ced = built.playerDeck;
  lose.sm = built.sound;

  rooms::ConnectionManager* leaving = built.leaving;
  auto endScreen = [&](SceneObject& parent, const std::string& prefix, const char* title,
                       platform::Text*& message, platform::Text*& duration) -> SceneObject& {
    SceneObject& screen = Object(parent, prefix + "Screen", false);
    AddText(screen, prefix + "Title", title);
    message = &AddText(screen, prefix + "Message");
    duration = &AddText(screen, prefix + "DurationText");
    SceneObject& controls = Object(screen, prefix + "Controls");
    AddButton(controls, prefix + "CloseButton", "Lihat papan", [&screen] { screen.SetActive(false); });
    AddButton(controls, prefix + "LeaveButton", "Kembali ke menu", [leaving] {
      if (leaving) leaving->DisconnectPlayer();
    });
    // Only the facilitator starts the next game, for everybody.
    platform::App& app = scene.GetApp();
    const rooms::RoomController* controller = rooms::RoomController::room(app);
    AddButton(controls, prefix + "NewGameButton", "Permainan baru", [&app] {
      if (auto* current = rooms::RoomController::room(app)) current->StartNewGame();
    }, controller && controller->isRoomMaster);
    return screen;
  };
  research.winScreen = &endScreen(researchObject, "Win", "Kita menang!", research.rollingText, research.durationText);
  lose.frameResult = &endScreen(loseObject, "Lose", "Kita kalah", lose.loseMessage, lose.durationText);

  if (built.gameManager) {
    built.gameManager->lc = &lose;
    built.gameManager->rc = &research;
  }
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
  SceneObject& top = scene.CreateObject("TopBar");
  built.topBar = &top;
  built.turnStatus = &Object(top, "TurnStatus");
  SceneObject& bottom = scene.CreateObject("BottomBar");
  built.greeting = &Object(bottom, "Greeting");
  built.playersDrawer = &Object(bottom, "PlayersDrawer", false);
  AddText(*built.playersDrawer, "PlayersDrawerTitle", "Pemain");
  built.mapDrawer = &Object(bottom, "MapDrawer", false);
  AddText(*built.mapDrawer, "MapDrawerTitle", "Peta dan permainan");
  SceneObject& bottomControls = Object(bottom, "BottomControls");
  built.turnControls = &Object(bottomControls, "TurnControls");
  built.drawerButtons = &Object(bottomControls, "DrawerButtons");

  if (board) {
    BuildMap(scene, *board);
  }
  BuildCamera(scene, board, built);
  BuildSound(scene, built);
  BuildRoster(scene, board, built);
  BuildCityPanel(scene, board, built);
  BuildRegionPanel(scene, board, built);
  BuildLanePanel(scene, built);
  BuildGameManager(scene, board, built);
  BuildTableCheckAndLeaving(scene, built);
  // The drawers' controls, after the drawers' contents.
  AddDrawerButton(*built.drawerButtons, "PlayersDrawerButton", "Pemain", *built.playersDrawer, *built.mapDrawer)
      .Object()
      .SetSiblingIndex(0);
  AddDrawerButton(*built.drawerButtons, "MapDrawerButton", "Menu", *built.mapDrawer, *built.playersDrawer)
      .Object()
      .SetSiblingIndex(1);
  // Giving the turn to a chosen player is the facilitator's control, on the facilitator's device.
  if (const rooms::RoomController* controller = rooms::RoomController::room(app)) {
    built.chooseTurnOpener->SetActive(controller->isRoomMaster);
  }
  if (board) {
    BuildRegions(scene, *board, built);
    BuildLanes(scene, *board, built);
    BuildCities(scene, *board, built);
    BuildPawnFigures(app, *board, built);
  }
  // The decks need the cities (the infection setup places cubes on them) and the hands.
  BuildPlayerDeck(scene, board, built);
  if (board) BuildInfectionDeck(scene, *board, built);
  BuildCardsDrawer(scene, built);
  // The end of a game reads the outbreak track and the player deck.
  if (board) {
    BuildTracks(scene, *board, built);
    BuildResearchAndEnd(scene, *board, built);
  }
  if (help_) BuildHelp(scene, *help_, built.gestures, built.mapDrawer);
}

GameSceneBuilder& GameSceneBuilder::WithHelp(HelpConfig help) {
  help_ = std::move(help);
  return *this;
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
