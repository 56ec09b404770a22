#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wabah::platform {
class App;
class AudioPlayer;
}  // namespace wabah::platform

namespace wabah::web {

// Plays the App's two audio players (music, effects) on Web Audio. Each frame it replays what the
// players were told since the last frame (their history, from the index it reached) and applies
// their volumes; clips are sound files of the page, decoded on first use. The page makes the audio
// context inside the first tap, as browsers require; music asked for before that starts then.
class WebAudio {
 public:
  explicit WebAudio(platform::App& app) : app_(app) {}

  void Update();
  // The page reports that the non-looping clip started by play number `generation` ended.
  void ClipEnded(int player, uint32_t generation);

 private:
  struct Follow {
    size_t historyIndex = 0;
    uint32_t generation = 0;
    float volume = -1;
  };

  platform::AudioPlayer& Player(int index);

  platform::App& app_;
  std::array<Follow, 2> follow_{};
};

}  // namespace wabah::web
