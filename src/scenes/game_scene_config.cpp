/*
 * Turns the JSON text of the game scene's values into a checked list of pawn templates, or into a
 * refusal that carries the reader's error. Embedded and LoadFile differ only in where the text
 * comes from; both hand it to ParseConfigText. Parse checks each entry by itself and against the
 * entries before it, then checks the whole list for missing names. The role names come from
 * RoomController, so renaming a role there means changing the data file too.
 */
#include "scenes/game_scene_config.h"

#include <algorithm>

#include "rooms/room_controller.h"

namespace wabah::scenes {
namespace {

constexpr std::string_view kMasterTemplate = "Master";
constexpr int kRoleCount = rooms::RoomController::kRoleCount;

}  // namespace

ConfigResult<GameSceneConfig> GameSceneConfig::Parse(std::string_view text) {
  ConfigReader reader(std::string(kFileName), text);
  GameSceneConfig config;
  const auto& root = reader.Root();
  if (reader.Ok()) reader.RejectUnknown(root, "", {"pawnTemplates"});
  if (const auto* list = reader.ReadArray(root, "", "pawnTemplates")) {
    for (size_t i = 0; i < list->size() && reader.Ok(); ++i) {
      const std::string entry = ConfigReader::EntryName("pawnTemplates", i);
      const auto& item = (*list)[i];
      if (!item.is_object()) {
        reader.Fail(entry, "must be an object");
        break;
      }
      PawnTemplate pawn;
      reader.RejectUnknown(item, entry, {"name", "playerRole"});
      reader.ReadText(item, entry, "name", pawn.name);
      reader.ReadInt(item, entry, "playerRole", 0, kRoleCount - 1, "must be a role number 0 to 6",
                     pawn.playerRole);
      // The checks below need values that were really read. Past this point playerRole lies within
      // 0 to kRoleCount - 1, so it can be given to GetRoleNameFromNumber.
      if (!reader.Ok()) break;
      // "Master" belongs to no role: it passes here by name, and the role comparison further down
      // skips it, so it may carry any role number in range.
      bool known = pawn.name == kMasterTemplate;
      for (int role = 0; role < kRoleCount && !known; ++role) {
        known = pawn.name == rooms::RoomController::GetRoleNameFromNumber(role);
      }
      if (!known) {
        reader.Fail(ConfigReader::EntryName(entry, "name"),
                    "must be \"Master\" or the template name of a role");
      } else if (std::any_of(config.pawnTemplates.begin(), config.pawnTemplates.end(),
                             [&](const PawnTemplate& other) { return other.name == pawn.name; })) {
        reader.Fail(ConfigReader::EntryName(entry, "name"), "names a template listed before");
      } else if (pawn.name != kMasterTemplate &&
                 rooms::RoomController::GetRoleNameFromNumber(pawn.playerRole) != pawn.name) {
        // A pawn made for role r must say r, or the roster and the card panel show another role.
        reader.Fail(ConfigReader::EntryName(entry, "playerRole"),
                    "must be the role number whose template this is");
      }
      // A refused entry is added as well, but the failure ends the loop and Parse then returns the
      // error instead of the list.
      config.pawnTemplates.push_back(std::move(pawn));
    }
  }
  // Unknown and repeated names are refused above, so only absent ones are left to find. An empty
  // array skips the loop above and fails here on "Master".
  if (reader.Ok()) {
    auto listed = [&](std::string_view name) {
      return std::any_of(config.pawnTemplates.begin(), config.pawnTemplates.end(),
                         [&](const PawnTemplate& pawn) { return pawn.name == name; });
    };
    if (!listed(kMasterTemplate)) reader.Fail("pawnTemplates", "must list the template \"Master\"");
    for (int role = 0; role < kRoleCount && reader.Ok(); ++role) {
      const std::string name = rooms::RoomController::GetRoleNameFromNumber(role);
      if (!listed(name)) reader.Fail("pawnTemplates", "must list the template \"" + name + "\"");
    }
  }
  if (!reader.Ok()) return ConfigResult<GameSceneConfig>::Refused(reader.Error());
  return {std::move(config), {}};
}

ConfigResult<GameSceneConfig> GameSceneConfig::Embedded() {
  return ParseConfigText<GameSceneConfig>(EmbeddedConfigText(kFileName));
}

ConfigResult<GameSceneConfig> GameSceneConfig::LoadFile(const std::string& path) {
  return ParseConfigText<GameSceneConfig>(ReadConfigFile(path));
}

}  // namespace wabah::scenes
