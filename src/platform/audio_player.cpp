/*
 * Turns play calls into history entries that copy clip, loop and volume at call time, so later
 * setter calls leave recorded events unchanged.
 */
#include "platform/audio_player.h"

#include <algorithm>

namespace wabah::platform {

void AudioPlayer::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

void AudioPlayer::Play() {
  if (clip_.empty()) return;
  playing_ = true;
  history_.push_back({AudioEventKind::Play, clip_, loop_, volume_, 1});
}

void AudioPlayer::Stop() {
  playing_ = false;
  // Recorded even when nothing was playing.
  history_.push_back({AudioEventKind::Stop, clip_, loop_, volume_, 1});
}

void AudioPlayer::PlayOneShot(std::string clip, float volumeScale) {
  if (clip.empty()) return;
  history_.push_back({AudioEventKind::OneShot, std::move(clip), false, volume_, volumeScale});
}

}  // namespace wabah::platform
