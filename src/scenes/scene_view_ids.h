#pragma once

#include "net/wire_messages.h"

namespace wabah::scenes {

// Networked identities of scene objects: fixed, equal on every peer, below
// net::kFirstCreatedView. Every scene builder takes its views from this list, so that no two
// objects that can exist at the same time share one.
inline constexpr net::ViewId kRoomControllerView = 1;  // menu scene, kept through the game scene
// Game scene.
inline constexpr net::ViewId kCityChangePanelView = 2;
inline constexpr net::ViewId kGameManagerView = 3;
inline constexpr net::ViewId kRegionChangePanelView = 4;
inline constexpr net::ViewId kAllLaneView = 5;
// Game scene: the decks.
inline constexpr net::ViewId kCityEventDeckView = 20;
inline constexpr net::ViewId kCityEventHandlerView = 21;
inline constexpr net::ViewId kInfectionDecksHandlerView = 22;
// The trackers of the end of a game.
inline constexpr net::ViewId kOutbreakLevelView = 30;
inline constexpr net::ViewId kRateLevelView = 31;
inline constexpr net::ViewId kResearchControllerView = 32;
inline constexpr net::ViewId kLoseControllerView = 33;

}  // namespace wabah::scenes
