#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "rooms/component_ref.h"

namespace wabah::platform {
class Button;
class Image;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::rooms {
class RoomController;
}  // namespace wabah::rooms

namespace wabah::board {
class CityAttribute;
}  // namespace wabah::board

namespace wabah::players {

class CityPanelLink;

// The scene configuration's values for the roster: the starting supply and the per-role tables,
// each indexed by role number 0 … 6.
struct PlayerAllSettings {
  int amountYellowCube = 0;
  int amountBlackCube = 0;
  int amountBlueCube = 0;
  int amountRedCube = 0;
  int amountRail = 0;
  int amountWaterToken = 0;
  // Indicator picture of each role, normal and active.
  std::vector<std::string> roleColorsButton;
  std::vector<std::string> roleColorsButtonActive;
  // Role names shown in the labels.
  std::vector<std::string> roleName;
  std::vector<std::string> roleCardPicture;
  // Role numbers in the order the roster's next-turn control steps through them.
  std::vector<int> currentlyPlaying;
};

// The roster of the game scene: one turn indicator, one label and one choose-turn button per role
// player, coloured by role, and the counts of the pieces still in the supply, which the board, the
// decks and the defeat check change or read. Built once before the first frame from the room
// controller's role order and player names; the number of role players R is fixed then.
//
// Turn index k (0 … R − 1) names role player k, the player at index k + 1 of the room's player
// list; its role number is `roles`[k] of the room controller.
//
// The game scene builder creates the interface objects and sets the fields that point at them
// (arrays by turn index with one entry per possible role player), and binds the controls: the
// label toggles to the four _OnButtonChange operations, the choose-turn panel's open and close
// controls, the next-turn control, and each `playerChooseUI`[k] to On_ChooseTurn(k) of the game
// manager. `ccp` is looked up in the scene unless the builder sets it.
class PlayerAll : public platform::Component {
 public:
  explicit PlayerAll(PlayerAllSettings settings = {});

  // ---- the supply ----
  int amountYellowCube = 0;
  int amountBlackCube = 0;
  int amountBlueCube = 0;
  int amountRedCube = 0;
  int amountRail = 0;
  int amountWaterToken = 0;
  // Each counter in plain decimal.
  platform::Text* yellowCube = nullptr;
  platform::Text* blackCube = nullptr;
  platform::Text* blueCube = nullptr;
  platform::Text* redCube = nullptr;
  platform::Text* rail = nullptr;
  platform::Text* waterToken = nullptr;

  // ---- by turn index ----
  // Turn indicators; each object also carries a button.
  std::vector<platform::Image*> playerNumberUI;
  // The choose-turn panel's buttons and their labels.
  std::vector<platform::Image*> playerChooseUI;
  std::vector<platform::Text*> playerChooseUIButtonText;
  // Roster labels.
  std::vector<platform::Text*> roleUI;
  // Give-card controls, shown for the players present.
  std::vector<platform::Button*> playerButtonOfflineGiveCardUI;
  // The city each role player's pawn stands in; kept by the visits.
  std::vector<board::CityAttribute*> playerCity;

  // ---- controls ----
  platform::SceneObject* choosePlayerTurnPanel = nullptr;
  platform::SceneObject* RoleToNickToggleButton = nullptr;
  platform::SceneObject* NickToRoleToggleButton = nullptr;
  platform::SceneObject* RoleToNickToggleButtonChoose = nullptr;
  platform::SceneObject* NickToRoleToggleButtonChoose = nullptr;

  // ---- by role number ----
  std::vector<std::string> roleColorsButton;
  std::vector<std::string> roleColorsButtonActive;
  std::vector<std::string> roleName;
  std::vector<std::string> roleCardPicture;
  // Pawn figures on the board.
  std::vector<platform::SceneObject*> playerNumber;

  // The role card on show and its enlarged view.
  platform::Image* roleCard = nullptr;
  platform::Image* showRoleCard = nullptr;
  // Marker of the hand on show, by hand index: at least as many as the game manager's PlayerHand.
  std::vector<platform::Image*> showWhoDeckIsActive;

  // ---- the roster's own next-turn control ----
  std::vector<int> currentlyPlaying;
  // Position in `currentlyPlaying` of the indicator shown active.
  int idxTurn = 0;
  // Role number chosen by that control; read by the local visit (it is not the turn of the game
  // manager).
  int playerTurn = 0;

  // Nicknames in player-list order, the room master's first: the room controller's list as it
  // stood when the roster was built or CopyListLocally last ran. The roster keeps its own copy
  // because the room controller can go before the game scene does (leaving play); in play the
  // controller only ever appends to its list, so the entries the labels read stay the same.
  std::vector<std::string> allPlayerName;
  // R, the number of role players.
  int howManyPlayer = 0;

  rooms::ComponentRef<rooms::RoomController> pr;
  CityPanelLink* ccp = nullptr;

  // Builds the roster; runs before the first frame.
  void Instantiate();

  void _OnButtonChangeNickToRole();
  void _OnButtonChangeRoleToNick();
  void _OnButtonChangeNickToRoleChoose();
  void _OnButtonChangeRoleToNickChoose();
  void _OnOpenChoosePlayerTurn();
  void _OnCloseChoosePlayerTurn();
  // Steps the roster's own active indicator through `currentlyPlaying`; local, sends nothing.
  void _OnButtonNextTurn();
  void CopyListLocally();

  // Rewrites the six supply texts from the counters.
  void RefreshSupplyTexts();
  // The label "P<k + 1> <role name>" of turn index k; empty when k has no role.
  std::string RoleLabel(int k) const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  enum class LabelKind { RoleName, Nickname };
  void SetLabels(const std::vector<platform::Text*>& labels, LabelKind kind);
  // The role number of turn index k, or -1 when the role order has no entry k.
  int RoleOf(int k) const;
};

}  // namespace wabah::players
