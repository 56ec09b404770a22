#include "flow/game_manager.h"

#include <cmath>
#include <cstdio>

#include "audio/sound_manager.h"
#include "flow/lose_controller.h"
#include "flow/research_controller.h"
#include "flow/table_check.h"
#include "net/app_room_host.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/text.h"
#include "players/entry_at.h"
#include "players/player_all.h"
#include "players/player_attributes.h"
#include "rooms/room_controller.h"

namespace wabah::flow {
namespace {

using players::EntryAt;
using players::PointerAt;

void Show(platform::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// The clips of the scene's sound manager, or the shipped ones in a scene without it.
const audio::SoundCatalog& Clips(const audio::SoundManager* sound) {
  static const audio::SoundCatalog shipped;
  return sound ? static_cast<const audio::SoundCatalog&>(*sound) : shipped;
}

}  // namespace

GameManager* GameManager::instance(platform::App& app) { return app.GetStatics().Get<GameManager>(); }

GameManager::GameManager(GameManagerSettings settings)
    : howManyToWait(settings.howManyToWait), roleName(std::move(settings.roleName)) {
  RegisterAction("RPC_EndSetup", &GameManager::RPC_EndSetup);
  RegisterAction("RPC_StopClock", &GameManager::RPC_StopClock);
  RegisterAction("RPC_EndTurn", &GameManager::RPC_EndTurn);
  RegisterAction("RPC_ChooseTurn", &GameManager::RPC_ChooseTurn);
}

// ---- start-up -----------------------------------------------------------------------------------

void GameManager::Awake() {
  GameManager* older = instance(GetApp());
  if (older && older != this) {
    WriteLog("GameManager: the scene has one already; this one removes itself");
    Object().Destroy();
    return;
  }
  GetApp().GetStatics().Set(this);
}

void GameManager::Start() {
  if (instance(GetApp()) != this) return;
  // A setup end replayed to a returning peer before this start keeps its clock running.
  startClock = isAlreadyEndSetup && !paused;
  gameTimer = 0;

  identity_ = GetComponent<net::NetIdentity>();
  if (!identity_) WriteLog("GameManager: its object has no networked identity; it cannot send");
  if (!pr) pr = rooms::RoomController::room(GetApp());
  if (!pa) pa = FindObjectOfType<players::PlayerAll>(platform::FindInactive::Include);
  if (!sm) sm = FindObjectOfType<audio::SoundManager>(platform::FindInactive::Include);
  // With delayStart off the local pawn is created as the scene loads, before this start; with it
  // on it comes later and registers itself.
  if (!patt) {
    for (auto* record : GetScene().FindObjectsOfType<players::PlayerAttributes>(platform::FindInactive::Include)) {
      if (record->pv && record->pv->IsMine() && !record->Object().IsDestroyed()) patt = record;
    }
  }

  platform::AudioPlayer& music = GetApp().GetMusicPlayer();
  music.SetClip(Clips(sm.Get()).mainMusic);
  music.SetLoop(true);
  music.Play();

  const int playersUsedForStart = pr ? pr->playersInRoomUsedForStart : 0;
  masterTurn = playersUsedForStart - 1;
  playerTurn = playersUsedForStart - 2;

  // A peer that comes back after the setup has ended may have had "RPC_EndSetup" replayed before
  // this start: the greeting and the start control are then over already.
  const bool greeting = !isAlreadyEndSetup;
  Show(buttonPlay, greeting && IsRoomMaster());
  if (welcomeText) welcomeText->Object().SetActive(greeting);
  if (IsRoomMaster()) {
    if (welcomeText) welcomeText->SetText("Kamu adalah Pangarsa, Tekan tombol 'Play' untuk memulai permainan");
    Show(buttonEnd, false);
    Show(disablerMove, false);
  } else {
    if (patt) {
      GreetRolePlayer();
    } else {
      greetingPending_ = true;
    }
    ApplyTurnView();
  }

  const rooms::RoomController* controller = pr.Get();
  if (controller && !controller->roles.empty()) ShowCardOfTurn(0);
}

void GameManager::GreetRolePlayer() {
  greetingPending_ = false;
  const players::PlayerAttributes* record = patt.Get();
  if (!record) return;
  const players::PlayerAll* roster = pa.Get();
  if (const std::string* card = roster ? EntryAt(roster->roleCardPicture, record->playerRole) : nullptr) {
    for (platform::Image* image : {roleStart, roster->roleCard, roster->showRoleCard}) {
      if (image) image->SetPicture(*card);
    }
  }
  const std::string* role = EntryAt(roleName, record->playerRole);
  if (welcomeText) {
    welcomeText->SetText("Halo kamu adalah " + (role ? *role : std::string()) +
                         ", Mohon tunggu sebentar hingga Pangarsa mengizinkan kamu untuk masuk.");
  }
}

void GameManager::LocalPawnRegistered() {
  if (!greetingPending_ || IsRoomMaster()) return;
  GreetRolePlayer();
  ApplyTurnView();
}

bool GameManager::IsRoomMaster() const {
  const rooms::RoomController* controller = pr.Get();
  return controller && controller->isRoomMaster;
}

int GameManager::LastTurn() const { return IsRoomMaster() ? masterTurn : playerTurn; }

bool GameManager::IsLocalPlayersTurn() const {
  const players::PlayerAttributes* record = patt.Get();
  return record && record->numberInRoom == currentPlayerTurn;
}

// ---- sending ------------------------------------------------------------------------------------

void GameManager::Send(const std::string& name, net::ActionTarget target) {
  net::RoomClient* client = net::FindRoomClient(GetApp());
  if (client && identity_) client->Send(*identity_, name, target);
}

void GameManager::Send(const std::string& name, int32_t value) {
  net::RoomClient* client = net::FindRoomClient(GetApp());
  if (client && identity_) client->Send(*identity_, name, net::ActionTarget::AllViaServerBuffered, value);
}

// Every change of turn, clock or setup state is a table change: it runs on every peer, this one
// included, in the room's order.
void GameManager::EndSetup() {
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->endTurn);
  Send("RPC_EndSetup", net::ActionTarget::AllViaServerBuffered);
}

void GameManager::StartClock() { startClock = !paused; }

void GameManager::StopStartClock() { Send("RPC_StopClock", net::ActionTarget::AllViaServerBuffered); }

void GameManager::On_EndTurn() { Send("RPC_EndTurn", net::ActionTarget::AllViaServerBuffered); }

void GameManager::On_ChooseTurn(int idxPlayer) { Send("RPC_ChooseTurn", idxPlayer); }

// ---- the clock ----------------------------------------------------------------------------------

void GameManager::Update(float dt) {
  if (startClock) {
    gameTimer += dt;
    if (timeText) timeText->SetText(TimeString(gameTimer));
  }
  if (waitTime > 0) {
    waitTime -= dt;
    // Shown on every peer once the wait is over, whoever's turn it is: whoever is at the table can
    // then pass a turn that its player does not end.
    if (waitTime <= 0) {
      waitTime = 0;
      Show(buttonNext, true);
    }
  }
}

std::string GameManager::ClockText() const { return timeText ? timeText->GetText() : TimeString(gameTimer); }

std::string GameManager::TimeString(float seconds) {
  const float t = seconds;
  const double hours = std::floor(t / 3600.0f);
  const float minutes = std::floor(std::fmod(t / 60.0f, 60.0f));
  const float wholeSeconds = std::floor(std::fmod(t, 60.0f));
  char text[48];
  std::snprintf(text, sizeof text, "%02.0f:%02d:%02d", hours, static_cast<int>(minutes),
                static_cast<int>(wholeSeconds));
  return text;
}

void GameManager::RPC_EndSetup() {
  startClock = !paused;
  Show(buttonEnd, false);
  // The setup is over for the whole room: nobody may end it again, and the greeting's prompt to
  // press Play or to wait for the facilitator no longer holds.
  Show(buttonPlay, false);
  if (welcomeText) welcomeText->Object().SetActive(false);
  isAlreadyEndSetup = true;
  waitTime = howManyToWait;
}

void GameManager::RPC_StopClock() {
  Show(buttonEnd, false);
  // The pause is the table's; the clock follows it. A clock stopped for a player who is away
  // (or not started yet) must not make the pause control start it.
  paused = !paused;
  startClock = !paused && isAlreadyEndSetup;
  Show(pauseScreen, paused);
  Show(playButton, paused);
  Show(pauseButton, !paused);
}

// ---- turns --------------------------------------------------------------------------------------

void GameManager::RPC_EndTurn() {
  if (audio::SoundManager* sound = sm.Get()) sound->PlayClip(sound->endTurn);
  waitTime = howManyToWait;
  if (currentPlayerTurn < LastTurn()) {
    currentPlayerTurn += 1;
  } else {
    currentPlayerTurn = 0;
  }
  ShowTurnIndicators();
  ShowCardOfTurn(currentPlayerTurn);
  RunEndOfTurnChecks();
  if (TableCheck* check = tableCheck.Get()) check->Report();
  if (IsRoomMaster()) return;
  ApplyTurnView();
  SwitchMusicByTurn();
}

void GameManager::RPC_ChooseTurn(int32_t turnChosen) {
  // The index arrives from another peer: one outside the present role players would point the
  // turn, the indicators and the role card at nobody.
  const rooms::RoomController* controller = pr.Get();
  const int roleCount = controller ? static_cast<int>(controller->roles.size()) : 0;
  if (turnChosen < 0 || turnChosen > LastTurn() || turnChosen >= roleCount) {
    WriteLog("RPC_ChooseTurn: turn index " + std::to_string(turnChosen) + " is not one of the role players 0 to " +
             std::to_string(LastTurn()) + "; ignored");
    return;
  }
  currentPlayerTurn = turnChosen;
  ShowCardOfTurn(currentPlayerTurn);
  ShowTurnIndicators();
  if (IsRoomMaster()) return;
  ApplyTurnView();
  SwitchMusicByTurn();
}

void GameManager::RunEndOfTurnChecks() {
  // Defeat first: when both hold at one end of turn, both screens show, the defeat screen first.
  if (LoseController* defeat = lc.Get()) defeat->CheckLose();
  if (ResearchController* victory = rc.Get()) victory->_OnCheckWin();
}

void GameManager::ApplyTurnView() {
  const bool myTurn = IsLocalPlayersTurn();
  Show(buttonNext, myTurn);
  Show(disablerMove, !myTurn);
}

void GameManager::SwitchMusicByTurn() {
  platform::AudioPlayer& music = GetApp().GetMusicPlayer();
  const audio::SoundCatalog& clips = Clips(sm.Get());
  music.Stop();
  music.SetClip(IsLocalPlayersTurn() ? clips.moveWait : clips.mainMusic);
  music.Play();
}

void GameManager::ShowTurnIndicators() {
  const players::PlayerAll* roster = pa.Get();
  const rooms::RoomController* controller = pr.Get();
  if (!roster || !controller) return;
  for (int k = 0; k < static_cast<int>(roster->playerNumberUI.size()); ++k) {
    platform::Image* indicator = roster->playerNumberUI[static_cast<size_t>(k)];
    const int* role = EntryAt(controller->roles, k);
    if (!indicator || !role) continue;
    const auto& pictures = k == currentPlayerTurn ? roster->roleColorsButtonActive : roster->roleColorsButton;
    if (const std::string* picture = EntryAt(pictures, *role)) indicator->SetPicture(*picture);
  }
}

void GameManager::ShowCardOfTurn(int turn) {
  const players::PlayerAll* roster = pa.Get();
  const rooms::RoomController* controller = pr.Get();
  if (!cardChangeRole || !roster || !controller) return;
  const int* role = EntryAt(controller->roles, turn);
  if (const std::string* card = role ? EntryAt(roster->roleCardPicture, *role) : nullptr) {
    cardChangeRole->SetPicture(*card);
  }
}

void GameManager::ShowCard(platform::Image* spriteTarget) {
  players::PlayerAll* roster = pa.Get();
  if (!spriteTarget || !roster || !roster->showRoleCard) return;
  roster->showRoleCard->SetPicture(spriteTarget->Picture());
  roster->showRoleCard->Object().SetActive(true);
}

// ---- hands --------------------------------------------------------------------------------------

void GameManager::ChooseQuantity(int quantity) {
  if (quantity < 0) {
    WriteLog("ChooseQuantity: " + std::to_string(quantity) + " hands; ignored");
    return;
  }
  playerSum = quantity;
  const size_t keep = quantity == 0 ? 1 : static_cast<size_t>(quantity);
  while (PlayerHand.size() > keep) {
    Show(PlayerHand.back(), false);
    PlayerHand.pop_back();
  }
}

platform::SceneObject* GameManager::GiveCurrentHand() {
  if (PlayerHand.empty()) {
    WriteLog("GiveCurrentHand: there are no hands");
    return nullptr;
  }
  if (currentPlayerTurn < playerSum) {
    platform::SceneObject* hand = PointerAt(PlayerHand, currentPlayerTurn);
    // More hands in play than containers: the card would go to a hand that is not there.
    if (!hand) {
      WriteLog("GiveCurrentHand: there is no hand " + std::to_string(currentPlayerTurn));
      return nullptr;
    }
    currentPlayerTurn += 1;
    return hand;
  }
  currentPlayerTurn = 1;
  return PlayerHand.front();
}

}  // namespace wabah::flow
