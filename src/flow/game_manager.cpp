#include "flow/game_manager.h"

#include "platform/app.h"

namespace wabah::flow {

GameManager* GameManager::instance(platform::App& app) { return app.GetStatics().Get<GameManager>(); }

void GameManager::Awake() { GetApp().GetStatics().Set(this); }

}  // namespace wabah::flow
