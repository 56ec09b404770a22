/*
 * Checks that an AudioPlayer logs plays, stops and one-shots with the clip, loop flag and volume
 * of that moment, and that an App's music and effects players share no state.
 */
#include "platform/audio_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;

TEST(AudioPlayerTest, HistoryRecordsPlaysStopsAndOneShotsWithTheVolumeOfTheMoment) {
  AudioPlayer music;
  // Without a clip this call leaves no history entry either: the list below starts with mainMusic.
  music.Play();
  EXPECT_FALSE(music.IsPlaying()) << "no clip, nothing to play";

  music.SetClip("mainMusic");
  music.SetLoop(true);
  music.SetVolume(0.5f);
  music.Play();
  EXPECT_TRUE(music.IsPlaying());
  music.PlayOneShot("endTurn", 0.8f);
  EXPECT_EQ(music.Clip(), "mainMusic") << "a one-shot leaves the clip";
  music.Stop();
  // Volume is capped at 1, which is what the last entry records.
  music.SetVolume(2);
  music.SetClip("moveWait");
  music.Play();

  // A one-shot keeps its own 0.8 in the last field beside the player's 0.5, not multiplied, and is
  // logged as not looping although loop is on.
  EXPECT_THAT(music.History(), ElementsAre(AudioEvent{AudioEventKind::Play, "mainMusic", true, 0.5f, 1},
                                           AudioEvent{AudioEventKind::OneShot, "endTurn", false, 0.5f, 0.8f},
                                           AudioEvent{AudioEventKind::Stop, "mainMusic", true, 0.5f, 1},
                                           AudioEvent{AudioEventKind::Play, "moveWait", true, 1, 1}));
}

TEST(AudioPlayerTest, AppsPlayersAreIndependent) {
  App app{1};
  app.GetEffectsPlayer().SetVolume(0);
  app.GetEffectsPlayer().PlayOneShot("stackCube");
  EXPECT_FLOAT_EQ(app.GetMusicPlayer().Volume(), 1);
  EXPECT_TRUE(app.GetMusicPlayer().History().empty());
  ASSERT_EQ(app.GetEffectsPlayer().History().size(), 1u);
  EXPECT_FLOAT_EQ(app.GetEffectsPlayer().History()[0].volume, 0);
}

}  // namespace
}  // namespace wabah::platform
