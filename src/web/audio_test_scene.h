#pragma once

namespace wabah::platform {
class App;
}  // namespace wabah::platform

namespace wabah::web {

// A page for the browser test of audio, never reached by players (?scene=audio-test): looping
// music asked for at once (before any tap), "OneShotButton" plays an effect once, "ShortMusicButton"
// plays a short clip on the music player without looping, and the text "MusicState" shows whether
// the music player is playing ("music playing" / "music stopped").
void BuildAudioTestScene(platform::App& app);

}  // namespace wabah::web
