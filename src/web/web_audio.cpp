/*
 * Carries the App's two audio players over to the page, index 0 for music and 1 for effects.
 * Update forwards new history events and volumes, and ClipEnded brings the end of a clip back to
 * its player. The generation they share tells the current clip from one already replaced.
 */
#include "web/web_audio.h"

#include <emscripten/emscripten.h>

#include "platform/app.h"

namespace wabah::web {

// The generation crosses as a double, which holds every uint32_t exactly; as an int it would turn
// negative above 2147483647.
EM_JS(void, JsAudioPlay, (int player, const char* clip, bool loop, double generation), {
  Module.wabahWeb.audioPlay(player, UTF8ToString(clip), loop, generation);
});
EM_JS(void, JsAudioStop, (int player, double generation), { Module.wabahWeb.audioStop(player, generation); });
EM_JS(void, JsAudioOneShot, (int player, const char* clip, float scale), {
  Module.wabahWeb.audioOneShot(player, UTF8ToString(clip), scale);
});
EM_JS(void, JsAudioVolume, (int player, float volume), { Module.wabahWeb.audioVolume(player, volume); });

platform::AudioPlayer& WebAudio::Player(int index) {
  return index == 0 ? app_.GetMusicPlayer() : app_.GetEffectsPlayer();
}

void WebAudio::Update() {
  for (int index = 0; index < 2; ++index) {
    platform::AudioPlayer& player = Player(index);
    Follow& follow = follow_[index];
    const auto& history = player.History();
    // A cleared history starts over.
    if (history.size() < follow.historyIndex) follow.historyIndex = 0;
    for (; follow.historyIndex < history.size(); ++follow.historyIndex) {
      const platform::AudioEvent& event = history[follow.historyIndex];
      switch (event.kind) {
        case platform::AudioEventKind::Play:
          JsAudioPlay(index, event.clip.c_str(), event.loop, ++follow.generation);
          break;
        case platform::AudioEventKind::Stop:
          // A stop takes a new number too, so a late end of the stopped clip no longer matches.
          JsAudioStop(index, ++follow.generation);
          break;
        case platform::AudioEventKind::OneShot:
          JsAudioOneShot(index, event.clip.c_str(), event.volumeScale);
          break;
      }
    }
    if (player.Volume() != follow.volume) {
      follow.volume = player.Volume();
      JsAudioVolume(index, follow.volume);
    }
  }
}

void WebAudio::ClipEnded(int player, uint32_t generation) {
  // The index is checked before it is used on follow_. An end for play 4 is dropped once 5 has
  // begun, or the newer clip would be marked finished.
  if (player < 0 || player > 1 || follow_[player].generation != generation) return;
  Player(player).MarkFinished();
}

}  // namespace wabah::web
