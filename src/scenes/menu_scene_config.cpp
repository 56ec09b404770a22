/*
 * Turns the JSON text of the menu scene's data file into a checked MenuSceneConfig, or into a
 * refusal that carries one error message. Parse sends the root object and its two nested objects
 * through a ConfigReader, which remembers the first failure and makes later reads do nothing. The
 * reads can therefore follow one another without checks, and the outcome is tested once at the
 * end. Embedded and LoadFile differ only in where the text comes from.
 */
#include "scenes/menu_scene_config.h"

#include <limits>

#include "rooms/room_controller.h"

namespace wabah::scenes {
namespace {

// Whether `values` holds each of 0 … count − 1 exactly once.
bool IsOrderOf(const std::vector<int>& values, int count) {
  // With exactly `count` values, all in range and none repeated, nothing can be missing, so no
  // search for gaps is needed. For count 3, {2, 0, 2} is refused at its third value because
  // seen[2] is already set.
  if (values.size() != static_cast<size_t>(count)) return false;
  std::vector<bool> seen(static_cast<size_t>(count), false);
  for (int value : values) {
    // The range tests must stay ahead of the lookup: a negative or too large value would index
    // outside `seen`.
    if (value < 0 || value >= count || seen[static_cast<size_t>(value)]) return false;
    seen[static_cast<size_t>(value)] = true;
  }
  return true;
}

}  // namespace

ConfigResult<MenuSceneConfig> MenuSceneConfig::Parse(std::string_view text) {
  ConfigReader reader(std::string(kFileName), text);
  MenuSceneConfig config;
  const auto& root = reader.Root();
  if (reader.Ok()) {
    // Runs before the reads, so a misspelt key is reported as the file spells it and not as a
    // missing entry.
    reader.RejectUnknown(root, "",
                         {"delayStart", "maxPlayers", "multiplayerScene", "startingTime", "roles",
                          "sortedInfectedCity", "reconnect", "seat"});
    reader.ReadBool(root, "", "delayStart", config.delayStart);
    reader.ReadInt(root, "", "maxPlayers", 2, 6, "must be a player count from 2 to 6", config.maxPlayers);
    reader.ReadInt(root, "", "multiplayerScene", 1, std::numeric_limits<int>::max(),
                   "must be a scene index >= 1", config.multiplayerScene);
    reader.ReadPositiveFloat(root, "", "startingTime", config.startingTime);
    if (reader.ReadIntList(root, "", "roles", config.roles) &&
        !IsOrderOf(config.roles, rooms::RoomController::kRoleCount)) {
      reader.Fail("roles", "must list each role number 0 to 6 exactly once");
    }
    if (reader.ReadIntList(root, "", "sortedInfectedCity", config.sortedInfectedCity) &&
        !IsOrderOf(config.sortedInfectedCity, rooms::RoomController::kInfectionCardCount)) {
      reader.Fail("sortedInfectedCity", "must list each infection card index 0 to 47 exactly once");
    }
    // The section is required: null means that an error is already recorded, so skipping the block
    // cannot hide a missing "reconnect".
    if (const auto* reconnect = reader.ReadObject(root, "", "reconnect")) {
      reader.RejectUnknown(*reconnect, "reconnect",
                           {"timeAmountForReconnect", "timeAmountForRejoin", "waitForReconnect", "waitForRejoin"});
      reader.ReadPositiveFloat(*reconnect, "reconnect", "timeAmountForReconnect",
                               config.reconnect.timeAmountForReconnect);
      reader.ReadPositiveFloat(*reconnect, "reconnect", "timeAmountForRejoin", config.reconnect.timeAmountForRejoin);
      reader.ReadNonNegativeFloat(*reconnect, "reconnect", "waitForReconnect", config.reconnect.waitForReconnect);
      reader.ReadNonNegativeFloat(*reconnect, "reconnect", "waitForRejoin", config.reconnect.waitForRejoin);
    }
    if (const auto* seat = reader.ReadObject(root, "", "seat")) {
      reader.RejectUnknown(*seat, "seat",
                           {"roomNameTemp", "playerRoleNameTemp", "numberInRoomTemp", "lastTownId"});
      // An empty text passes here; only a missing entry or another JSON type is refused.
      reader.ReadText(*seat, "seat", "roomNameTemp", config.roomNameTemp);
      reader.ReadText(*seat, "seat", "playerRoleNameTemp", config.playerRoleNameTemp);
      // The room master's pawn takes this as its turn index, which is 0.
      reader.ReadInt(*seat, "seat", "numberInRoomTemp", 0, 0, "must be 0, the room master's turn index",
                     config.numberInRoomTemp);
      reader.ReadInt(*seat, "seat", "lastTownId", 0, std::numeric_limits<int>::max(),
                     "must be a city id >= 0", config.lastTownId);
    }
  }
  // A failure may leave `config` half filled, so it is dropped and only the message goes back.
  if (!reader.Ok()) return ConfigResult<MenuSceneConfig>::Refused(reader.Error());
  return {std::move(config), {}};
}

ConfigResult<MenuSceneConfig> MenuSceneConfig::Embedded() {
  return ParseConfigText<MenuSceneConfig>(EmbeddedConfigText(kFileName));
}

ConfigResult<MenuSceneConfig> MenuSceneConfig::LoadFile(const std::string& path) {
  return ParseConfigText<MenuSceneConfig>(ReadConfigFile(path));
}

}  // namespace wabah::scenes
