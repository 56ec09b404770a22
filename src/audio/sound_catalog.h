#pragma once

#include <array>
#include <string>
#include <string_view>

namespace wabah::audio {

// A clip is named by its path under data/ ("sounds/stack_cube.wav"); the front end loads the file
// and a headless player only records the name.
using Clip = std::string;

// Every clip of the game scene, one field per use. The defaults name the files we ship in
// data/sounds/ (written by tools/sounds/make_sounds); a scene configuration may name others.
struct SoundCatalog {
  Clip mainMusic = "sounds/main_music.wav";
  Clip WinningMusic = "sounds/winning_music.wav";
  Clip loseMusic = "sounds/lose_music.wav";
  Clip stackCube = "sounds/stack_cube.wav";
  Clip buildingHospital = "sounds/building_hospital.wav";
  Clip moveByBoat = "sounds/move_by_boat.wav";
  Clip moveByTrain = "sounds/move_by_train.wav";
  Clip risingOutbreak = "sounds/rising_outbreak.wav";
  Clip research = "sounds/research.wav";
  Clip discardCard = "sounds/discard_card.wav";
  Clip drawCard = "sounds/draw_card.wav";
  Clip shuffleCard = "sounds/shuffle_card.wav";
  Clip endTurn = "sounds/end_turn.wav";
  Clip moveWait = "sounds/move_wait.wav";
  Clip opening = "sounds/opening.wav";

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
