#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wabah::platform {

enum class AudioEventKind { Play, Stop, OneShot };

// One thing a player was told to do, as recorded in its history.
struct AudioEvent {
  AudioEventKind kind = AudioEventKind::Play;
  std::string clip;
  bool loop = false;
  // The player's volume when the event happened.
  float volume = 1;
  // For one-shots: the scale given with the clip.
  float volumeScale = 1;

  friend bool operator==(const AudioEvent&, const AudioEvent&) = default;
};

// One of the App's two audio players (music, effects). Headless it only records: every play, stop
// and one-shot goes into an ordered history that tests compare and a front end replays into real
// audio (reading it from the index it reached last time). Volume is read live, so a change applies
// to what is already sounding on the player.
class AudioPlayer {
 public:
  const std::string& Clip() const { return clip_; }
  void SetClip(std::string clip) { clip_ = std::move(clip); }
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  float Volume() const { return volume_; }
  // Clamped into [0, 1].
  void SetVolume(float volume);

  // Plays the current clip from its start; nothing without a clip.
  void Play();
  void Stop();
  // Plays `clip` once on top of whatever sounds on this player; the current clip is untouched.
  void PlayOneShot(std::string clip, float volumeScale = 1);
  // True from Play until Stop, or until the front end reports that a non-looping clip ended.
  bool IsPlaying() const { return playing_; }
  void MarkFinished() { playing_ = false; }

  const std::vector<AudioEvent>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }

 private:
  std::string clip_;
  bool loop_ = false;
  float volume_ = 1;
  bool playing_ = false;
  std::vector<AudioEvent> history_;
};

}  // namespace wabah::platform
