#pragma once

#include "audio/sound_catalog.h"
#include "platform/component.h"

namespace wabah::platform {
class AudioPlayer;
class SceneObject;
class Slider;
}  // namespace wabah::platform

namespace wabah::input {
class GestureDetector;
}

namespace wabah::audio {

// What the game scene gives the sound manager: the clips and the volumes a scene starts with.
// Volumes are never stored, so every load of the scene starts from these.
struct SoundSettings {
  SoundCatalog clips;
  float musicVolume = 1;
  float sfxVolume = 1;
};

// Every sound of the game scene, played through the App's two players: the music player loops one
// background track (switched by the turn flow: stop, set the clip, play), the effects player plays
// one-shots on top of each other, victory and defeat music included, so those follow the effects
// volume. Also the sound panel with its mute and unmute buttons and two volume sliders; mute and
// unmute move the slider too, so a slider always shows the volume in use.
//
// The clip fields (stackCube, mainMusic, ...) come from SoundCatalog. The scene builder sets the
// sliders and `panelWhole` and binds the controls: the buttons to the _OnButton operations, the
// sliders' change listeners to _OnSliderMusicChange and _OnSliderSFXChange. The players are the
// App's; `gd` is looked up in the scene unless the builder sets it.
class SoundManager : public platform::Component, public SoundCatalog {
 public:
  explicit SoundManager(SoundSettings settings = {});

  platform::AudioPlayer* audioSourceClip = nullptr;
  platform::AudioPlayer* audioSourceMusic = nullptr;
  platform::Slider* musicSlide = nullptr;
  platform::Slider* sfxSlide = nullptr;
  platform::SceneObject* panelWhole = nullptr;
  input::GestureDetector* gd = nullptr;

  // Plays the clip once on the effects player, over whatever sounds there already.
  void PlayClip(const Clip& clip);

  // The panel's own open and close buttons: board taps stay blocked while it is open.
  void _OnButtonOpenPanel();
  void _OnButtonClosePanel();
  // Opening from another panel (the city panel's sound button), which owns isPanelOpen itself.
  void OpenPanelWhole();

  void _OnButtonMuteMusic();
  void _OnButtonMuteSFX();
  void _OnButtonTurnOnMusic();
  void _OnButtonTurnOnSFX();
  void _OnSliderMusicChange();
  void _OnSliderSFXChange();

 protected:
  void Awake() override;
  void Start() override;

 private:
  static void SetSlider(platform::Slider* slider, float value);
  static void SetVolume(platform::AudioPlayer* player, float volume);
  void SetPanelShown(bool shown);

  float startMusicVolume_;
  float startSfxVolume_;
};

}  // namespace wabah::audio
