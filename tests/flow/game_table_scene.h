/*
 * Builds the table by hand and reads it back. BuildTable creates the objects, stores pointers to
 * them in the public fields of the roster, the manager and the city panel, and then ties button
 * clicks to methods of the manager and the roster. A Table, made later from the same App, looks
 * those three components up again and turns their fields into plain vectors that a test can
 * compare. The settings, picture names and spot positions come from small functions, so a test can
 * compute its expected values from the same source. Seats, roles and cities are joined by index
 * alone, so the order in which the vectors are filled matters.
 */
#pragma once

// A small game scene for the roster, the pawn record and the turn flow: the roster with six seats
// of indicators, labels and choose-turn buttons, a city panel with three cities of six pawn spots,
// six hand containers with their markers, the game manager with its interface, and the sound
// manager. Objects are named so that tests find them as a player sees them; every control is
// bound as the game scene binds it.
//
// Role r shows the pictures "indicator<r>", "indicator<r>-active" and "card<r>" and is called
// "Role<r>" on the roster and in the greeting.

#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "flow/game_manager.h"
#include "net/net_identity.h"
#include "platform/app.h"
#include "platform/button.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/text.h"
#include "players/city_panel_link.h"
#include "players/player_all.h"
#include "players/player_attributes.h"

namespace wabah::tabletest {

// There is one role more than there are seats, so vectors indexed by role have seven entries and
// vectors indexed by seat have six. An index valid for one kind may be out of range for the other.
inline constexpr int kSeats = 6;
inline constexpr int kRoles = 7;
// BuildTable passes this constant on whichever peer it runs, so the manager has the same view id
// on all of them.
inline constexpr net::ViewId kGameManagerView = 900;

inline std::string Indicator(int role) { return "indicator" + std::to_string(role); }
inline std::string ActiveIndicator(int role) { return "indicator" + std::to_string(role) + "-active"; }
inline std::string Card(int role) { return "card" + std::to_string(role); }
inline std::string RoleName(int role) { return "Role" + std::to_string(role); }

// World position of spot s of city c.
inline platform::Vector3 SpotPosition(int city, int spot) {
  // Cities lie 100 apart and spots 1 apart, so with six spots per city no two positions coincide:
  // city 2, spot 3 is at (203, 7, 0).
  return {100.0f * static_cast<float>(city) + static_cast<float>(spot), 7.0f, 0.0f};
}

// The city panel as far as the pawn record sees it: cities with their spot objects, the owner
// text, and the record registered as `patt`.
class FakeCityPanel : public platform::Component, public players::CityPanelLink {
 public:
  // The outer index is the city id, so BuildTable must append the cities in id order.
  std::vector<std::vector<platform::SceneObject*>> spots;  // by city id, then spot
  platform::Text* ownerText = nullptr;
  // Null until a record registers itself; a later registration replaces the earlier one.
  players::PlayerAttributes* patt = nullptr;

  void SetLocalPawnRecord(players::PlayerAttributes* record) override { patt = record; }
  platform::Text* OwnerText() const override { return ownerText; }
  std::optional<platform::Vector3> PlayerSpotPosition(int cityId, int spot) const override {
    // The sign is tested before the cast, because a negative id turned into size_t would become a
    // huge index. On the built table, city 3 or spot 6 gives nullopt.
    if (cityId < 0 || cityId >= static_cast<int>(spots.size())) return std::nullopt;
    const auto& city = spots[static_cast<size_t>(cityId)];
    if (spot < 0 || spot >= static_cast<int>(city.size())) return std::nullopt;
    // Reads where the object is now rather than computing SpotPosition again, so a spot that has
    // been moved is reported at its new place.
    return city[static_cast<size_t>(spot)]->Position();
  }
};

inline players::PlayerAllSettings RosterSettings() {
  players::PlayerAllSettings settings;
  // The four cube supplies differ, 24 down to 21, so a counter wired to the wrong colour shows a
  // wrong number.
  settings.amountYellowCube = 24;
  settings.amountBlackCube = 23;
  settings.amountBlueCube = 22;
  settings.amountRedCube = 21;
  settings.amountRail = 5;
  settings.amountWaterToken = 12;
  // One pass fills all four vectors, which keeps them the same length and lets r index any of
  // them.
  for (int r = 0; r < kRoles; ++r) {
    settings.roleColorsButton.push_back(Indicator(r));
    settings.roleColorsButtonActive.push_back(ActiveIndicator(r));
    settings.roleName.push_back(RoleName(r));
    settings.roleCardPicture.push_back(Card(r));
  }
  settings.currentlyPlaying = {4, 1, 6};
  return settings;
}

inline flow::GameManagerSettings TurnSettings() {
  flow::GameManagerSettings settings;
  settings.howManyToWait = 3.0f;
  for (int r = 0; r < kRoles; ++r) settings.roleName.push_back(RoleName(r));
  return settings;
}

namespace detail {

// The flag is the object's own: a child made active under an inactive parent still does not show.
// It is set before the helpers below add their component, so a hidden object is already inactive
// at that point.
inline platform::SceneObject& Child(platform::SceneObject& parent, const std::string& name, bool active = true) {
  platform::SceneObject& object = parent.GetScene().CreateObject(name, &parent);
  object.SetActive(active);
  return object;
}

inline platform::Text* TextObject(platform::SceneObject& parent, const std::string& name, bool active = true) {
  return &Child(parent, name, active).AddComponent<platform::Text>();
}

inline platform::Image* ImageObject(platform::SceneObject& parent, const std::string& name, bool active = true) {
  return &Child(parent, name, active).AddComponent<platform::Image>();
}

inline platform::Button& ButtonObject(platform::SceneObject& parent, const std::string& name, bool active = true) {
  return Child(parent, name, active).AddComponent<platform::Button>();
}

}  // namespace detail

// Builds the table into the App's scene, in one batch like a scene load.
inline void BuildTable(platform::App& app) {
  using detail::ButtonObject;
  using detail::Child;
  using detail::ImageObject;
  using detail::TextObject;
  platform::Scene& scene = app.GetScene();
  // Stays open until the function returns, so the field assignments and click bindings below all
  // happen within the batch.
  platform::Scene::BuildBatch batch(scene);

  platform::SceneObject& sound = scene.CreateObject("SoundManager");
  sound.AddComponent<audio::SoundManager>();

  platform::SceneObject& board = scene.CreateObject("CityPanel");
  auto& panel = board.AddComponent<FakeCityPanel>();
  panel.ownerText = TextObject(board, "OwnerText");
  for (int c = 0; c < 3; ++c) {
    platform::SceneObject& city = Child(board, "City" + std::to_string(c));
    // Starts the row for city c; the inner loop reaches it through back(), so nothing else may be
    // appended to spots in between.
    panel.spots.emplace_back();
    for (int s = 0; s < kSeats; ++s) {
      platform::SceneObject& spot = Child(city, "Spot" + std::to_string(c) + "_" + std::to_string(s));
      spot.SetPosition(SpotPosition(c, s));
      panel.spots.back().push_back(&spot);
    }
  }

  platform::SceneObject& rosterObject = scene.CreateObject("PlayerAll");
  auto& roster = rosterObject.AddComponent<players::PlayerAll>(RosterSettings());
  roster.yellowCube = TextObject(rosterObject, "YellowCubeText");
  roster.blackCube = TextObject(rosterObject, "BlackCubeText");
  roster.blueCube = TextObject(rosterObject, "BlueCubeText");
  roster.redCube = TextObject(rosterObject, "RedCubeText");
  roster.rail = TextObject(rosterObject, "RailText");
  roster.waterToken = TextObject(rosterObject, "WaterTokenText");
  // Hidden at the start, and with it the choose buttons and the second pair of toggles, whatever
  // their own flags say.
  platform::SceneObject& choosePanel = Child(rosterObject, "ChoosePanel", false);
  roster.choosePlayerTurnPanel = &choosePanel;
  // Each pass adds one entry to six roster vectors, so index k means the same seat in all of them.
  for (int k = 0; k < kSeats; ++k) {
    const std::string n = std::to_string(k);
    // The indicator starts inactive, not clickable and fully transparent. These are three separate
    // states, so activating the object alone does not make its picture visible.
    platform::Image* indicator = ImageObject(rosterObject, "Indicator" + n, false);
    indicator->Object().AddComponent<platform::Button>().SetInteractable(false);
    indicator->SetColor(platform::Color::Clear());
    roster.playerNumberUI.push_back(indicator);
    roster.roleUI.push_back(TextObject(rosterObject, "RoleLabel" + n));
    roster.playerButtonOfflineGiveCardUI.push_back(&ButtonObject(rosterObject, "GiveCard" + n, false));
    platform::Image* choose = ImageObject(choosePanel, "ChooseButton" + n, false);
    choose->Object().AddComponent<platform::Button>().SetInteractable(false);
    choose->SetColor(platform::Color::Clear());
    roster.playerChooseUI.push_back(choose);
    // A child of the choose button, so the label appears and disappears with it.
    roster.playerChooseUIButtonText.push_back(TextObject(choose->Object(), "ChooseLabel" + n));
    roster.showWhoDeckIsActive.push_back(ImageObject(rosterObject, "HandMarker" + n));
  }
  // In each pair of toggles one starts active and its opposite inactive, so a single direction is
  // offered at a time.
  roster.RoleToNickToggleButton = &ButtonObject(rosterObject, "RoleToNickToggle").Object();
  roster.NickToRoleToggleButton = &ButtonObject(rosterObject, "NickToRoleToggle", false).Object();
  roster.RoleToNickToggleButtonChoose = &ButtonObject(choosePanel, "RoleToNickToggleChoose").Object();
  roster.NickToRoleToggleButtonChoose = &ButtonObject(choosePanel, "NickToRoleToggleChoose", false).Object();
  roster.roleCard = ImageObject(rosterObject, "RoleCard");
  roster.showRoleCard = ImageObject(rosterObject, "ShowRoleCard", false);

  platform::SceneObject& managerObject = scene.CreateObject("GameManager");
  // Added ahead of the manager, so the identity is already on the object when the manager joins
  // it.
  managerObject.AddComponent<net::NetIdentity>(kGameManagerView);
  auto& manager = managerObject.AddComponent<flow::GameManager>(TurnSettings());
  for (int k = 0; k < kSeats; ++k) manager.PlayerHand.push_back(&Child(managerObject, "Hand" + std::to_string(k)));
  manager.timeText = TextObject(managerObject, "TimeText");
  manager.welcomeText = TextObject(managerObject, "WelcomeText");
  manager.roleStart = ImageObject(managerObject, "RoleStart");
  manager.cardChangeRole = ImageObject(managerObject, "CardChangeRole");
  manager.buttonEnd = &ButtonObject(managerObject, "ButtonEnd").Object();
  manager.disablerMove = &Child(managerObject, "DisablerMove");
  // The pause screen and the play button start hidden while the pause button shows, which is the
  // picture of an unpaused game.
  manager.pauseScreen = &Child(managerObject, "PauseScreen", false);
  platform::Button& next = ButtonObject(managerObject, "ButtonNext");
  manager.buttonNext = &next.Object();
  platform::Button& pause = ButtonObject(managerObject, "PauseButton");
  manager.pauseButton = &pause.Object();
  platform::Button& play = ButtonObject(managerObject, "PlayButton", false);
  manager.playButton = &play.Object();
  platform::Button& start = ButtonObject(managerObject, "PlayStartButton");
  manager.buttonPlay = &start.Object();

  // The bindings of the game scene.
  flow::GameManager* gm = &manager;
  // The listeners copy these pointers, so they stay usable after this function's locals are gone,
  // as long as the manager and the roster exist.
  players::PlayerAll* pa = &roster;
  next.OnClick().AddListener([gm] { gm->On_EndTurn(); });
  // Pause and play call the same method without arguments, so the direction has to come from the
  // manager's state, not from the button pressed.
  pause.OnClick().AddListener([gm] { gm->StopStartClock(); });
  play.OnClick().AddListener([gm] { gm->StopStartClock(); });
  start.OnClick().AddListener([gm] { gm->EndSetup(); });
  for (int k = 0; k < kSeats; ++k) {
    // k is captured by value, so button 2 still calls On_ChooseTurn(2) after the loop has ended.
    // The lookup is not checked for null and relies on the Button added beside the Image above.
    roster.playerChooseUI[static_cast<size_t>(k)]->GetComponent<platform::Button>()->OnClick().AddListener(
        [gm, k] { gm->On_ChooseTurn(k); });
  }
  roster.RoleToNickToggleButton->GetComponent<platform::Button>()->OnClick().AddListener(
      [pa] { pa->_OnButtonChangeRoleToNick(); });
  roster.NickToRoleToggleButton->GetComponent<platform::Button>()->OnClick().AddListener(
      [pa] { pa->_OnButtonChangeNickToRole(); });
  roster.RoleToNickToggleButtonChoose->GetComponent<platform::Button>()->OnClick().AddListener(
      [pa] { pa->_OnButtonChangeRoleToNickChoose(); });
  roster.NickToRoleToggleButtonChoose->GetComponent<platform::Button>()->OnClick().AddListener(
      [pa] { pa->_OnButtonChangeNickToRoleChoose(); });
}

// Finds the components of the table on a peer.
struct Table {
  // BuildTable must have run in this App's scene, since the lookups are dereferenced unchecked.
  // Inactive objects are included, so a hidden roster or panel is found too. The references are
  // bound once: make a new Table after a scene change.
  explicit Table(platform::App& app)
      : scene(app.GetScene()),
        roster(*scene.FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include)),
        manager(*flow::GameManager::instance(app)),
        panel(*scene.FindObjectOfType<FakeCityPanel>(platform::FindInactive::Include)) {}

  // Must stay declared ahead of roster and panel: members are initialised in declaration order,
  // and those two are looked up through it.
  platform::Scene& scene;
  players::PlayerAll& roster;
  flow::GameManager& manager;
  FakeCityPanel& panel;

  // Gives the pictures of seats 0 to count - 1 in seat order. The index is unchecked, so count
  // must not exceed kSeats; the two label methods below have the same limit.
  std::vector<std::string> IndicatorPictures(int count) const {
    std::vector<std::string> pictures;
    for (int k = 0; k < count; ++k) pictures.push_back(roster.playerNumberUI[static_cast<size_t>(k)]->Picture());
    return pictures;
  }
  std::vector<std::string> RosterLabels(int count) const {
    std::vector<std::string> labels;
    for (int k = 0; k < count; ++k) labels.push_back(roster.roleUI[static_cast<size_t>(k)]->GetText());
    return labels;
  }
  std::vector<std::string> ChooseLabels(int count) const {
    std::vector<std::string> labels;
    for (int k = 0; k < count; ++k) {
      labels.push_back(roster.playerChooseUIButtonText[static_cast<size_t>(k)]->GetText());
    }
    return labels;
  }
  // Which hand containers and markers are shown.
  std::vector<bool> HandsShown() const {
    // Reads the container's own flag and ignores its parents, unlike Shown. The result has one
    // entry per hand, in seat order.
    std::vector<bool> shown;
    for (auto* hand : manager.PlayerHand) shown.push_back(hand->IsActive());
    return shown;
  }
  std::vector<bool> MarkersShown() const {
    std::vector<bool> shown;
    for (auto* marker : roster.showWhoDeckIsActive) shown.push_back(marker->Object().IsActive());
    return shown;
  }
  // Null counts as not shown, and an inactive parent hides the object: an active choose button
  // under the closed ChoosePanel gives false.
  bool Shown(platform::SceneObject* object) const { return object && object->IsActiveInHierarchy(); }
};

}  // namespace wabah::tabletest
