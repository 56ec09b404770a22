#pragma once

#include <array>
#include <string>
#include <string_view>

namespace wabah::audio {

// A clip is named by its sound's name, the file name in data/sounds/ without the extension
// ("stack_cube" for stack_cube.wav): the name the web client's list of sounds keys them by. The
// front end loads the file; a headless player only records the name.
using Clip = std::string;

// Every clip of the game scene, one field per use. The defaults name the files we ship in
// data/sounds/ (written by tools/sounds/make_sounds); a scene configuration may name others.
struct SoundCatalog {
  Clip mainMusic = "main_music";
  Clip WinningMusic = "winning_music";
  Clip loseMusic = "lose_music";
  Clip stackCube = "stack_cube";
  Clip buildingHospital = "building_hospital";
  Clip moveByBoat = "move_by_boat";
  Clip moveByTrain = "move_by_train";
  Clip risingOutbreak = "rising_outbreak";
  Clip research = "research";
  Clip discardCard = "discard_card";
  Clip drawCard = "draw_card";
  Clip shuffleCard = "shuffle_card";
  Clip endTurn = "end_turn";
  Clip moveWait = "move_wait";
  Clip opening = "opening";

  struct Field {
    std::string_view name;
    Clip SoundCatalog::*member;
  };
  // Every field with its name, in declaration order: for loading all clips up front and for
  // reading them from a configuration by name (`catalog.*field.member`).
  static const std::array<Field, 15>& Fields();
};

inline const std::array<SoundCatalog::Field, 15>& SoundCatalog::Fields() {
  static const std::array<Field, 15> fields{{{"mainMusic", &SoundCatalog::mainMusic},
                                             {"WinningMusic", &SoundCatalog::WinningMusic},
                                             {"loseMusic", &SoundCatalog::loseMusic},
                                             {"stackCube", &SoundCatalog::stackCube},
                                             {"buildingHospital", &SoundCatalog::buildingHospital},
                                             {"moveByBoat", &SoundCatalog::moveByBoat},
                                             {"moveByTrain", &SoundCatalog::moveByTrain},
                                             {"risingOutbreak", &SoundCatalog::risingOutbreak},
                                             {"research", &SoundCatalog::research},
                                             {"discardCard", &SoundCatalog::discardCard},
                                             {"drawCard", &SoundCatalog::drawCard},
                                             {"shuffleCard", &SoundCatalog::shuffleCard},
                                             {"endTurn", &SoundCatalog::endTurn},
                                             {"moveWait", &SoundCatalog::moveWait},
                                             {"opening", &SoundCatalog::opening}}};
  return fields;
}

}  // namespace wabah::audio
