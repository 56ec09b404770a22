#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

namespace wabah::flow {

// The research track and the victory. A research completed hides its marker, one taken back shows
// it again; both are table changes that every peer applies in the room's order. At each end of
// turn, after the defeat checks, every peer checks for victory (four researches complete) and shows
// the victory screen with the room master's play time.
class ResearchController : public platform::Component {
 public:
  static constexpr int kResearchesToWin = 4;

  ResearchController();

  int totalResearch = 0;
  audio::SoundManager* sm = nullptr;
  platform::SceneObject* winScreen = nullptr;
  // The markers by research id: shown while that research is not complete.
  std::vector<platform::SceneObject*> activeResearch;
  net::NetIdentity* pv = nullptr;
  rooms::RoomController* pr = nullptr;
  platform::Text* rollingText = nullptr;
  platform::Text* durationText = nullptr;
  // The panel of the research controls and its count line.
  platform::SceneObject* researchPanel = nullptr;
  platform::Text* countText = nullptr;

  void _OnClickResearchpMinus(int researchId);
  void _OnClickResearchpPlus(int researchId);
  // Handlers. A research already complete is not completed again, nor one not complete taken
  // back: a count that ran ahead of the markers would give a victory nobody earned.
  void RPC_ResearchMinus(int32_t researchId);
  void RPC_ResearchPlus(int32_t researchId);
  // The victory check of an end of turn.
  void _OnCheckWin();
  void RPC_SyncAllTime(const std::string& time);

  void _OnOpenResearchPanel();
  void _OnCloseResearchPanel();
  // An end of turn has found the game won.
  bool Won() const { return won_; }

  // The victory message for a play time.
  static std::string RollingText(const std::string& time);

 protected:
  void Awake() override;
  // A tap on the research track (through the board tap gate) opens the research panel.
  void OnTap() override;

 private:
  platform::SceneObject* MarkerOf(int32_t researchId, const char* action);
  void ShowCount();

  bool won_ = false;
};

}  // namespace wabah::flow
