#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rooms/reconnect_and_rejoin.h"
#include "scenes/scene_config.h"

namespace wabah::scenes {

// The menu scene's values (data/menu_scene.json): the multiplayer settings, the room controller's
// first role and infection orders and the starting seat of the seat memory.
struct MenuSceneConfig {
  static constexpr std::string_view kFileName = "menu_scene.json";
  bool delayStart = false;
  int maxPlayers = 6;
  int multiplayerScene = 1;
  float startingTime = 60.0f;
  // The lists every peer starts from: the start only reorders them, so they must hold the same
  // values on every peer, and the game is built for these contents (each of 0 … 6 and 0 … 47).
  std::vector<int> roles;
  std::vector<int> sortedInfectedCity;
  std::string roomNameTemp;
  std::string playerRoleNameTemp;
  int numberInRoomTemp = 0;
  int lastTownId = 0;
  // The reconnect watcher's intervals, in seconds.
  rooms::ReconnectIntervals reconnect;

  // Reads and checks `text` as the content of menu_scene.json.
  static ConfigResult<MenuSceneConfig> Parse(std::string_view text);
  // The copy compiled into the program.
  static ConfigResult<MenuSceneConfig> Embedded();
  static ConfigResult<MenuSceneConfig> LoadFile(const std::string& path);
};

}  // namespace wabah::scenes
