#pragma once

#include <string>

#include "platform/component.h"

namespace wabah::platform {
class SceneObject;
class Text;
}  // namespace wabah::platform

namespace wabah::net {
class NetIdentity;
}  // namespace wabah::net

namespace wabah::audio {
class SoundManager;
}  // namespace wabah::audio

namespace wabah::rooms {
class RoomController;
}  // namespace wabah::rooms

namespace wabah::players {
class PlayerAll;
}  // namespace wabah::players

namespace wabah::flow {

class OutbreakLevel;
class PlayerDeckLink;

// The defeat checks of each end of turn: a cube colour run out, the player deck run out, the
// outbreak track at its last level. Each peer decides from its own table (one table everywhere,
// so they agree); the room master's play time goes to everyone with the message of the cause.
class LoseController : public platform::Component {
 public:
  static constexpr int kOutbreakDefeatLevel = 8;

  enum class Cause { Cubes, PlayerCards, Outbreaks };

  LoseController();

  players::PlayerAll* pa = nullptr;
  // The player deck; without one the deck is never found empty.
  const PlayerDeckLink* ced = nullptr;
  OutbreakLevel* obl = nullptr;
  rooms::RoomController* pr = nullptr;
  platform::Text* loseMessage = nullptr;
  platform::Text* durationText = nullptr;
  platform::SceneObject* frameResult = nullptr;
  net::NetIdentity* pv = nullptr;
  audio::SoundManager* sm = nullptr;

  void CheckLose();
  bool Lost() const { return lose_; }

  void RPC_SyncCubeLose(const std::string& time);
  void RPC_SyncPlayerCardLose(const std::string& time);
  void RPC_SyncOutbreakLose(const std::string& time);

  // The defeat message of a cause for a play time.
  static std::string Message(Cause cause, const std::string& time);

 protected:
  void Awake() override;

 private:
  void Lose(Cause cause, const char* action, const std::string& time);
  void ShowTexts(Cause cause, const std::string& time);

  bool lose_ = false;
};

}  // namespace wabah::flow
