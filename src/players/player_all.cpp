/*
 * Fills the roster's indicators, labels and supply texts from the room controller and the scene's
 * role tables. Awake finds the city panel; Start takes the room controller and calls Instantiate,
 * which fixes the player count and copies the names that the label switches later read. Lookups by
 * turn index or role number go through helpers that return null for a missing entry, so a short
 * array leaves the widget as it was. The next-turn control walks its own role list and does not
 * change the room controller.
 */
#include "players/player_all.h"

#include <algorithm>

#include "platform/app.h"
#include "platform/button.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/text.h"
#include "players/city_panel_link.h"
#include "players/entry_at.h"
#include "rooms/room_controller.h"

namespace wabah::players {
namespace {

// Widget pointers may be unset or come back null from PointerAt, so these helpers ignore null.
void Show(platform::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

void ShowObjectOf(platform::Component* component) {
  if (component) component->Object().SetActive(true);
}

void SetText(platform::Text* text, int value) {
  if (text) text->SetText(std::to_string(value));
}

// An indicator or choose-turn button of a present role player: its role's picture, opaque white,
// and a button that takes presses.
void ShowAsPresent(platform::Image* indicator, const std::string* picture) {
  if (!indicator) return;
  indicator->Object().SetActive(true);
  // An unknown role still gets a visible indicator, which keeps the picture it had.
  if (picture) indicator->SetPicture(*picture);
  indicator->SetColor(platform::Color::White());
  if (auto* button = indicator->GetComponent<platform::Button>()) button->SetInteractable(true);
}

}  // namespace

PlayerAll::PlayerAll(PlayerAllSettings settings)
    : amountYellowCube(settings.amountYellowCube),
      amountBlackCube(settings.amountBlackCube),
      amountBlueCube(settings.amountBlueCube),
      amountRedCube(settings.amountRedCube),
      amountRail(settings.amountRail),
      amountWaterToken(settings.amountWaterToken),
      roleColorsButton(std::move(settings.roleColorsButton)),
      roleColorsButtonActive(std::move(settings.roleColorsButtonActive)),
      roleName(std::move(settings.roleName)),
      roleCardPicture(std::move(settings.roleCardPicture)),
      currentlyPlaying(std::move(settings.currentlyPlaying)) {}

void PlayerAll::Awake() {
  // Found as the roster wakes: the local pawn record reads `ccp` through the roster at its own
  // start, which may come before the roster's.
  if (!ccp) ccp = FindObjectOfType<CityPanelLink>(platform::FindInactive::Include);
}

void PlayerAll::Start() {
  pr = rooms::RoomController::room(GetApp());
  Instantiate();
}

// The -1 for a missing controller or entry can be passed straight to EntryAt, which rejects
// negative indices.
int PlayerAll::RoleOf(int k) const {
  const rooms::RoomController* controller = pr.Get();
  if (!controller) return -1;
  const int* role = EntryAt(controller->roles, k);
  return role ? *role : -1;
}

// Turn index 0 with role name "X" gives "P1 X". A role number without a name also gives the empty
// string, which callers take as "leave the label alone".
std::string PlayerAll::RoleLabel(int k) const {
  const std::string* name = EntryAt(roleName, RoleOf(k));
  return name ? "P" + std::to_string(k + 1) + " " + *name : std::string();
}

void PlayerAll::RefreshSupplyTexts() {
  SetText(yellowCube, amountYellowCube);
  SetText(blackCube, amountBlackCube);
  SetText(blueCube, amountBlueCube);
  SetText(redCube, amountRedCube);
  SetText(rail, amountRail);
  SetText(waterToken, amountWaterToken);
}

void PlayerAll::Instantiate() {
  // Comes before the controller check, so the supply counts appear even without a room.
  RefreshSupplyTexts();

  const rooms::RoomController* controller = pr.Get();
  if (!controller) {
    WriteLog("PlayerAll: no room controller; the roster stays empty");
    // Zero makes the label loops in SetLabels do nothing.
    howManyPlayer = 0;
    return;
  }
  // The room master's own count leaves the room master out; every other peer's includes it.
  howManyPlayer = std::max(0, controller->playersInRoomUsedForStart - (controller->isRoomMaster ? 0 : 1));
  allPlayerName = controller->allNamePlayerInRoom;

  // Used for the log line only: 5 role players, 7 indicators and 4 roles give 4. The loop below
  // still runs over all 5 and lets the lookups deal with the gaps.
  const int shown = std::min({howManyPlayer, static_cast<int>(playerNumberUI.size()),
                              static_cast<int>(controller->roles.size())});
  if (shown < howManyPlayer) {
    WriteLog("PlayerAll: " + std::to_string(howManyPlayer) + " role players, but the roster shows " +
             std::to_string(shown));
  }
  for (int k = 0; k < howManyPlayer; ++k) {
    const int r = RoleOf(k);
    const std::string* picture = EntryAt(roleColorsButton, r);
    ShowAsPresent(PointerAt(playerNumberUI, k), picture);
    ShowAsPresent(PointerAt(playerChooseUI, k), picture);
    ShowObjectOf(PointerAt(playerButtonOfflineGiveCardUI, k));
    const std::string label = RoleLabel(k);
    // Without a label both texts keep their content, though the indicator and buttons above are
    // already shown.
    if (label.empty()) continue;
    if (platform::Text* text = PointerAt(roleUI, k)) text->SetText(label);
    if (platform::Text* text = PointerAt(playerChooseUIButtonText, k)) text->SetText(label);
  }
  // Has to follow the loop, which gives the indicators their normal picture and would overwrite
  // the active one.
  if (howManyPlayer > 0) {
    platform::Image* first = PointerAt(playerNumberUI, 0);
    const std::string* active = EntryAt(roleColorsButtonActive, RoleOf(0));
    if (first && active) first->SetPicture(*active);
  }
}

// Rewrites one set of labels in place; a turn index with no widget, role name or nickname is
// skipped and keeps its old text.
void PlayerAll::SetLabels(const std::vector<platform::Text*>& labels, LabelKind kind) {
  for (int k = 0; k < howManyPlayer; ++k) {
    platform::Text* text = PointerAt(labels, k);
    if (!text) continue;
    if (kind == LabelKind::RoleName) {
      const std::string label = RoleLabel(k);
      if (!label.empty()) text->SetText(label);
      continue;
    }
    // Entry 0 is the room master, who has no turn index, so turn index 0 reads entry 1 and is
    // labelled "P1".
    const std::string* nickname = EntryAt(allPlayerName, k + 1);
    if (!nickname) {
      WriteLog("PlayerAll: no nickname for turn index " + std::to_string(k) + "; its label stays");
      continue;
    }
    text->SetText("P" + std::to_string(k + 1) + " " + *nickname);
  }
}

// The pressed button is hidden and its opposite shown, so the visible one offers the way back.
void PlayerAll::_OnButtonChangeNickToRole() {
  SetLabels(roleUI, LabelKind::RoleName);
  Show(NickToRoleToggleButton, false);
  Show(RoleToNickToggleButton, true);
}

void PlayerAll::_OnButtonChangeRoleToNick() {
  SetLabels(roleUI, LabelKind::Nickname);
  Show(RoleToNickToggleButton, false);
  Show(NickToRoleToggleButton, true);
}

// The choose-turn panel has its own labels and button pair, so it can show roles while the roster
// shows nicknames.
void PlayerAll::_OnButtonChangeNickToRoleChoose() {
  SetLabels(playerChooseUIButtonText, LabelKind::RoleName);
  Show(NickToRoleToggleButtonChoose, false);
  Show(RoleToNickToggleButtonChoose, true);
}

void PlayerAll::_OnButtonChangeRoleToNickChoose() {
  SetLabels(playerChooseUIButtonText, LabelKind::Nickname);
  Show(RoleToNickToggleButtonChoose, false);
  Show(NickToRoleToggleButtonChoose, true);
}

void PlayerAll::_OnOpenChoosePlayerTurn() { Show(choosePlayerTurnPanel, true); }

void PlayerAll::_OnCloseChoosePlayerTurn() { Show(choosePlayerTurnPanel, false); }

void PlayerAll::_OnButtonNextTurn() {
  const int count = static_cast<int>(currentlyPlaying.size());
  if (count == 0) {
    WriteLog("PlayerAll: no roles to step through");
    return;
  }
  // idxTurn is a public field and indexes the list unchecked below, so a value out of range
  // restarts at 0.
  if (idxTurn < 0 || idxTurn >= count) idxTurn = 0;

  // Reads idxTurn at the time of each call, so the same lambda resets the old indicator before the
  // step and marks the new one after it.
  auto setIndicator = [this](const std::vector<std::string>& pictures) {
    platform::Image* indicator = PointerAt(playerNumberUI, idxTurn);
    const std::string* picture = EntryAt(pictures, currentlyPlaying[static_cast<size_t>(idxTurn)]);
    if (indicator && picture) indicator->SetPicture(*picture);
  };
  setIndicator(roleColorsButton);
  idxTurn = (idxTurn + 1) % count;
  // A role number, not a position: with currentlyPlaying {4, 2}, a step from position 0 sets
  // idxTurn to 1 and playerTurn to 2, and the next step wraps back to position 0.
  playerTurn = currentlyPlaying[static_cast<size_t>(idxTurn)];
  setIndicator(roleColorsButtonActive);

  const std::string* card = EntryAt(roleCardPicture, playerTurn);
  // The turn has already moved on by now; only the card pictures stay as they were.
  if (!card) return;
  if (roleCard) roleCard->SetPicture(*card);
  if (showRoleCard) showRoleCard->SetPicture(*card);
}

void PlayerAll::CopyListLocally() {
  // Once the controller is gone the last copied names are kept, not cleared.
  if (const rooms::RoomController* controller = pr.Get()) allPlayerName = controller->allNamePlayerInRoom;
}

}  // namespace wabah::players
