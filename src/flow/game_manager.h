#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/turn_link.h"
#include "net/wire_messages.h"
#include "platform/component.h"
#include "rooms/component_ref.h"

namespace wabah::platform {
class App;
class Image;
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::rooms {
class RoomController;
}  // namespace wabah::rooms

namespace wabah::players {
class PlayerAll;
class PlayerAttributes;
}  // namespace wabah::players

namespace wabah::audio {
class SoundManager;
}  // namespace wabah::audio

namespace wabah::flow {

class LoseController;
class ResearchController;
class TableCheck;

// The scene configuration's values for the turn flow.
struct GameManagerSettings {
  // Seconds from an end of turn (or of the setup) until `buttonNext` is shown.
  float howManyToWait = 0;
  // Display name of each role, by role number.
  std::vector<std::string> roleName;
};

// The game scene's turn-and-clock keeper. It greets each peer (the room master is asked to start
// the game, a role player sees its role card and is asked to wait), ends the setup for the whole
// room, runs and pauses the clock, passes the turn from one role player to the next or to a chosen
// one, shows on each peer whether it may act now, switches the music by turn, and keeps the hand
// containers the player deck deals into.
//
// Every peer runs its own; they stay in step because every change of turn, clock or setup state is
// a room-wide action on the game manager's networked identity. The room master's peer advances the
// turn like the others but never holds one and is never blocked.
//
// The game scene builder gives the object a networked identity, sets the interface fields and
// binds the controls: EndSetup to the room master's start control `buttonPlay`, On_EndTurn to `buttonNext`,
// StopStartClock to `pauseButton` and `playButton`, ShowCard to the roster's role-card images.
// The roster, the room controller and the sound manager are looked up unless set.
class GameManager : public platform::Component, public board::TurnLink {
 public:
  enum class Difficulty { Easy = 0, Medium = 1, Hard = 2 };

  // The static reference GameManager.instance of this peer: the game manager of the loaded game
  // scene, null outside it.
  static GameManager* instance(platform::App& app);

  explicit GameManager(GameManagerSettings settings = {});

  // ---- hands ----
  // Number of hands in play, as last given to ChooseQuantity.
  int playerSum = 0;
  // One hand container per seat, in turn-index order.
  std::vector<platform::SceneObject*> PlayerHand;

  // ---- the clock ----
  // Play time on this peer while the clock ran, in seconds.
  float gameTimer = 0;
  // Whether the game clock runs.
  bool startClock = false;
  // "hh:mm:ss" of `gameTimer`; the end screens show it.
  platform::Text* timeText = nullptr;
  // Set once the room master has ended the setup; a returning player restarts the clock only then.
  bool isAlreadyEndSetup = false;
  // The room's pause, flipped by the pause and play controls; the clock runs only without it.
  bool paused = false;

  // ---- turns ----
  // Turn index of the role player whose turn it is.
  int currentPlayerTurn = 0;
  // The last turn index as counted on the room master's peer and on a role player's peer; both are
  // R − 1 (see masterTurn/playerTurn in Start).
  int masterTurn = 0;
  int playerTurn = 0;
  // The countdown after which `buttonNext` is shown; 0 when idle.
  float waitTime = 0;
  float howManyToWait = 0;

  // ---- interface ----
  platform::Image* roleStart = nullptr;
  platform::Image* cardChangeRole = nullptr;
  platform::SceneObject* buttonEnd = nullptr;
  // The room master's start control ('Play', bound to EndSetup): shown only on the room master's
  // peer during the greeting, hidden on every peer once the setup has ended.
  platform::SceneObject* buttonPlay = nullptr;
  platform::SceneObject* buttonNext = nullptr;
  platform::SceneObject* disablerMove = nullptr;
  platform::SceneObject* pauseScreen = nullptr;
  platform::SceneObject* pauseButton = nullptr;
  platform::SceneObject* playButton = nullptr;
  platform::Text* welcomeText = nullptr;
  // Display name of each role, by role number.
  std::vector<std::string> roleName;

  // ---- references ----
  // The local peer's pawn record, set by that record when it wires itself in.
  rooms::ComponentRef<players::PlayerAttributes> patt;
  rooms::ComponentRef<rooms::RoomController> pr;
  rooms::ComponentRef<players::PlayerAll> pa;
  rooms::ComponentRef<audio::SoundManager> sm;
  // Told at each end of turn, when every peer stands at the same item of the room's stream.
  rooms::ComponentRef<TableCheck> tableCheck;
  // The end of turn's defeat checks, then its victory check.
  rooms::ComponentRef<LoseController> lc;
  rooms::ComponentRef<ResearchController> rc;

  // ---- operations ----
  // The room master's start control: plays `endTurn` here, then ends the setup for the room.
  void EndSetup();
  // Runs the clock again unless the room is paused.
  void StartClock();
  // The pause and play buttons: toggles the clock on every peer.
  void StopStartClock();
  void On_EndTurn();
  void On_ChooseTurn(int idxPlayer);
  // Shows the roster's enlarged role card with the picture of `spriteTarget`.
  void ShowCard(platform::Image* spriteTarget);
  // Keeps the first `quantity` hand containers (at least one) and hides and drops the rest.
  void ChooseQuantity(int quantity);
  // The hand the next dealt card goes to, moving `currentPlayerTurn` on; null without hands.
  platform::SceneObject* GiveCurrentHand();
  // The local pawn record has set `patt`: a role player's greeting that waited for it runs now.
  void LocalPawnRegistered();
  int CurrentPlayerTurn() const override { return currentPlayerTurn; }

  // The clock text of `seconds`: "{0:00}:{1:00}:{2:00}" of hours (not wrapped), minutes, seconds.
  static std::string TimeString(float seconds);
  // The clock as `timeText` shows it (the end screens' play time).
  std::string ClockText() const;
  // The end screens' line of the play time: "(durasi hh:mm:ss)".
  static std::string DurationText(const std::string& time) { return "(durasi " + time + ")"; }

  // ---- room-wide actions ----
  void RPC_EndSetup();
  void RPC_StopClock();
  void RPC_EndTurn();
  void RPC_ChooseTurn(int32_t turnChosen);

 protected:
  void Awake() override;
  void Start() override;
  void Update(float dt) override;

 private:
  bool IsRoomMaster() const;
  // The last turn index on this peer: `masterTurn` on the room master's, `playerTurn` elsewhere.
  int LastTurn() const;
  void Send(const std::string& name, net::ActionTarget target);
  void Send(const std::string& name, int32_t value);
  void GreetRolePlayer();
  // Role player's peers: `buttonNext` and no `disablerMove` during the local player's own turn.
  void ApplyTurnView();
  void SwitchMusicByTurn();
  void ShowTurnIndicators();
  void ShowCardOfTurn(int turn);
  // The defeat checks and then the victory check of an end of turn.
  void RunEndOfTurnChecks();
  bool IsLocalPlayersTurn() const;

  net::NetIdentity* identity_ = nullptr;
  // A role player's greeting needs its pawn's role; with the pawn created after the scene has
  // started (delayStart), it waits for the pawn record.
  bool greetingPending_ = false;
};

}  // namespace wabah::flow
