/*
 * Takes the App's two players at Awake, gives them the scene's starting volumes, and plays the
 * opening clip at Start. From then on the button and slider handlers write straight to a player's
 * volume, while PlayClip hands one-shots to the effects player unless the room is replaying its
 * history.
 */
#include "audio/sound_manager.h"

#include "net/app_room_host.h"
#include "net/room_client.h"

#include <cstdio>

#include "input/gesture_detector.h"
#include "platform/app.h"
#include "platform/slider.h"

namespace wabah::audio {

namespace {

// Drops trailing zeros, so 0.5 is logged as "0.5" and 1 as "1".
std::string FormatValue(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

// The volumes are only kept here; Awake applies them once it has fetched the players.
SoundManager::SoundManager(SoundSettings settings)
    : SoundCatalog(std::move(settings.clips)),
      startMusicVolume_(settings.musicVolume),
      startSfxVolume_(settings.sfxVolume) {}

void SoundManager::Awake() {
  audioSourceClip = &GetApp().GetEffectsPlayer();
  audioSourceMusic = &GetApp().GetMusicPlayer();
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);

  // The players belong to the App and outlive the scene, so each load starts them afresh. The
  // sliders take the volumes quietly: this is the scene's starting state, not a player's change.
  SetVolume(audioSourceMusic, startMusicVolume_);
  SetVolume(audioSourceClip, startSfxVolume_);
  // Read back from the player, so the slider shows the volume in use rather than the one asked
  // for.
  if (musicSlide) musicSlide->SetValueWithoutNotify(audioSourceMusic->Volume());
  if (sfxSlide) sfxSlide->SetValueWithoutNotify(audioSourceClip->Volume());
}

void SoundManager::Start() { PlayClip(opening); }

void SoundManager::PlayClip(const Clip& clip) {
  // A table rebuilt from the room's history is rebuilt in silence.
  const net::RoomClient* room = net::FindRoomClient(GetApp());
  // Without a room client nothing is being replayed, so the clip plays.
  if (room && room->IsReplaying()) return;
  if (audioSourceClip) audioSourceClip->PlayOneShot(clip);
}

void SoundManager::_OnButtonOpenPanel() {
  if (gd) gd->isPanelOpen = true;
  SetPanelShown(true);
}

void SoundManager::_OnButtonClosePanel() {
  if (gd) gd->isPanelOpen = false;
  SetPanelShown(false);
}

void SoundManager::OpenPanelWhole() { SetPanelShown(true); }

// The player is set directly, so muting works without a slider too. A bound slider then notifies
// _OnSliderMusicChange, which sets the same 0 again.
void SoundManager::_OnButtonMuteMusic() {
  SetVolume(audioSourceMusic, 0);
  SetSlider(musicSlide, 0);
}

void SoundManager::_OnButtonMuteSFX() {
  SetVolume(audioSourceClip, 0);
  SetSlider(sfxSlide, 0);
}

// Goes to full volume, not back to the level before muting: 0.3, mute, unmute ends at 1.
void SoundManager::_OnButtonTurnOnMusic() {
  SetVolume(audioSourceMusic, 1);
  SetSlider(musicSlide, 1);
}

void SoundManager::_OnButtonTurnOnSFX() {
  SetVolume(audioSourceClip, 1);
  SetSlider(sfxSlide, 1);
}

// Must not write to the slider, or a notifying SetValue would call back into itself.
void SoundManager::_OnSliderMusicChange() {
  if (!musicSlide) return;
  WriteLog(FormatValue(musicSlide->Value()));
  SetVolume(audioSourceMusic, musicSlide->Value());
}

void SoundManager::_OnSliderSFXChange() {
  if (!sfxSlide) return;
  WriteLog(FormatValue(sfxSlide->Value()));
  SetVolume(audioSourceClip, sfxSlide->Value());
}

void SoundManager::SetSlider(platform::Slider* slider, float value) {
  // Notifies, so the percentage labels follow.
  if (slider) slider->SetValue(value);
}

void SoundManager::SetVolume(platform::AudioPlayer* player, float volume) {
  if (player) player->SetVolume(volume);
}

void SoundManager::SetPanelShown(bool shown) {
  if (panelWhole) panelWhole->SetActive(shown);
}

}  // namespace wabah::audio
