/*
 * Checks the sound manager together with the panel, sliders, labels, audio players and gesture
 * detector around it. The fixture builds them in one scene, links them through plain pointer
 * fields and runs one frame, so the pending Starts are done before a test body begins. After that
 * a slider change takes one path: its listener calls the sound manager, which sets the player's
 * volume, then the label controller, which rewrites the percentage. Tests read the result from the
 * players' volumes and histories, the slider values, the label texts and the log.
 */
#include "audio/sound_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio/setting_controller.h"
#include "input/gesture_detector.h"
#include "platform/app.h"
#include "platform/slider.h"
#include "platform/text.h"

namespace wabah::audio {
namespace {

using platform::AudioEvent;
using platform::AudioEventKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An expected history entry. Its volume is the one in force when the clip was started, so a later
// volume change does not alter entries already recorded.
AudioEvent OneShot(const Clip& clip, float volume) { return {AudioEventKind::OneShot, clip, false, volume, 1}; }

// The game scene's sound corner as its builder wires it: the panel with two sliders and their
// labels, the sound manager and the labels' controller bound to the sliders, and a gesture
// detector the sound manager finds by itself.
class SoundManagerTest : public ::testing::Test {
 protected:
  SoundManagerTest() {
    // Whatever the previous scene left on the App's players.
    app.GetMusicPlayer().SetVolume(0.1f);
    // 0.1 differs from both starting volumes below, so the first test passes only if the sound
    // manager overwrites it.
    app.GetEffectsPlayer().SetVolume(0.1f);

    platform::Scene& scene = app.GetScene();
    // Lives until the constructor ends, so every link and listener below is in place before the
    // batch closes.
    platform::Scene::BuildBatch batch(scene);
    gd = &scene.CreateObject("GestureDetector").AddComponent<input::GestureDetector>();
    panel = &scene.CreateObject("PanelSound");
    // The sliders and labels are children of this hidden panel, yet they must still show the
    // starting values after the first frame.
    panel->SetActive(false);
    musicSlide = &scene.CreateObject("MusicSlider", panel).AddComponent<platform::Slider>();
    sfxSlide = &scene.CreateObject("SfxSlider", panel).AddComponent<platform::Slider>();
    musicTM = &scene.CreateObject("MusicLabel", panel).AddComponent<platform::Text>();
    sfxTM = &scene.CreateObject("SfxLabel", panel).AddComponent<platform::Text>();

    platform::SceneObject& manager = scene.CreateObject("SoundManager");
    sm = &manager.AddComponent<SoundManager>(SoundSettings{SoundCatalog{}, 0.8f, 0.6f});
    sm->musicSlide = musicSlide;
    sm->sfxSlide = sfxSlide;
    sm->panelWhole = panel;
    labels = &manager.AddComponent<SettingController>();
    labels->musicSlide = musicSlide;
    labels->sfxSlide = sfxSlide;
    labels->musicTM = musicTM;
    labels->sfxTM = sfxTM;
    // The handlers take no argument, so the value passed to the listener is dropped and they have
    // to get it from the slider they were linked to.
    musicSlide->OnValueChanged().AddListener([this](float) {
      sm->_OnSliderMusicChange();
      labels->sliderMusicChange();
    });
    sfxSlide->OnValueChanged().AddListener([this](float) {
      sm->_OnSliderSFXChange();
      labels->sliderSFXChange();
    });
  }

  // Runs the pending Starts.
  void SetUp() override { app.Frame(0.02f); }

  platform::AudioPlayer& Music() { return app.GetMusicPlayer(); }
  platform::AudioPlayer& Effects() { return app.GetEffectsPlayer(); }

  // Holds the scene whose objects the pointers below refer to; the fixture itself deletes none of
  // them.
  platform::App app{1};
  input::GestureDetector* gd;
  platform::SceneObject* panel;
  platform::Slider* musicSlide;
  platform::Slider* sfxSlide;
  platform::Text* musicTM;
  platform::Text* sfxTM;
  SoundManager* sm;
  SettingController* labels;
};

TEST_F(SoundManagerTest, EachSceneStartsFromItsOwnVolumesAndPlaysTheOpeningOnce) {
  EXPECT_FLOAT_EQ(Music().Volume(), 0.8f);
  EXPECT_FLOAT_EQ(Effects().Volume(), 0.6f);
  EXPECT_FLOAT_EQ(musicSlide->Value(), 0.8f);
  EXPECT_FLOAT_EQ(sfxSlide->Value(), 0.6f);
  EXPECT_EQ(musicTM->GetText(), "80");
  EXPECT_EQ(sfxTM->GetText(), "60");
  // 0.6 rather than the leftover 0.1: the effects volume has to be set before the opening clip is
  // played.
  EXPECT_THAT(Effects().History(), ElementsAre(OneShot("opening", 0.6f)));
  EXPECT_THAT(Music().History(), IsEmpty()) << "the turn flow starts the music";
  EXPECT_THAT(app.GetLog().Lines(), IsEmpty()) << "starting values are not a player's change";
  // The fixture never assigns these two fields; the sound manager fills them itself.
  EXPECT_EQ(sm->audioSourceClip, &Effects());
  EXPECT_EQ(sm->audioSourceMusic, &Music());
}

TEST_F(SoundManagerTest, MuteAndUnmuteMoveVolumeSliderAndLabelOfOneSideOnly) {
  using Op = void (SoundManager::*)();
  struct Step {
    const char* label;
    Op op;
    float music;
    float sfx;
  };
  // Neither 0 nor 1, so unmuting to full volume can be told from restoring the earlier value.
  musicSlide->SetValue(0.3f);
  // Steps build on each other: a row gives both volumes after it and all the rows before it, so
  // the order matters.
  const Step steps[] = {
      {"mute music", &SoundManager::_OnButtonMuteMusic, 0, 0.6f},
      {"unmute music: full, whatever it was before", &SoundManager::_OnButtonTurnOnMusic, 1, 0.6f},
      {"mute effects", &SoundManager::_OnButtonMuteSFX, 1, 0},
      {"mute music again", &SoundManager::_OnButtonMuteMusic, 0, 0},
      {"unmute effects", &SoundManager::_OnButtonTurnOnSFX, 0, 1},
  };
  // Called through a local: GCC 12's -fsanitize=vptr reads the object of `(sm->*op)()`, a field
  // of this fixture, from a stack slot that only the branch for virtual operations fills.
  SoundManager& manager = *sm;
  for (const Step& s : steps) {
    (manager.*s.op)();
    EXPECT_FLOAT_EQ(Music().Volume(), s.music) << s.label;
    EXPECT_FLOAT_EQ(musicSlide->Value(), s.music) << s.label;
    EXPECT_EQ(musicTM->GetText(), SettingController::PercentLabel(s.music)) << s.label;
    EXPECT_FLOAT_EQ(Effects().Volume(), s.sfx) << s.label;
    EXPECT_FLOAT_EQ(sfxSlide->Value(), s.sfx) << s.label;
    EXPECT_EQ(sfxTM->GetText(), SettingController::PercentLabel(s.sfx)) << s.label;
  }
}

TEST_F(SoundManagerTest, MovingASliderSetsItsVolumeAndLogsTheValue) {
  musicSlide->SetValue(0.456f);
  sfxSlide->SetValue(0.5f);
  EXPECT_FLOAT_EQ(Music().Volume(), 0.456f);
  EXPECT_FLOAT_EQ(Effects().Volume(), 0.5f);
  // 45.6 percent is rounded to 46, not cut to 45, while the log keeps the unrounded 0.456.
  EXPECT_EQ(musicTM->GetText(), "46");
  EXPECT_EQ(sfxTM->GetText(), "50");
  EXPECT_THAT(app.GetLog().Lines(), ElementsAre("0.456", "0.5"));
}

TEST_F(SoundManagerTest, PlayClipAddsAOneShotToTheEffectsPlayerEveryTime) {
  // Drops the opening clip recorded during the first frame.
  Effects().ClearHistory();
  sm->PlayClip(sm->stackCube);
  sm->PlayClip(sm->stackCube);
  sm->PlayClip(sm->drawCard);
  sm->PlayClip(sm->stackCube);
  EXPECT_THAT(Effects().History(),
              ElementsAre(OneShot("stack_cube", 0.6f), OneShot("stack_cube", 0.6f),
                          OneShot("draw_card", 0.6f), OneShot("stack_cube", 0.6f)));
  EXPECT_THAT(Music().History(), IsEmpty());
}

TEST_F(SoundManagerTest, VictoryAndDefeatFollowTheEffectsVolumeOverTheBackgroundTrack) {
  Music().SetClip(sm->mainMusic);
  Music().SetLoop(true);
  Music().Play();
  Effects().ClearHistory();

  sm->_OnButtonMuteSFX();
  sm->PlayClip(sm->WinningMusic);
  sfxSlide->SetValue(0.25f);
  sm->_OnButtonMuteMusic();
  sm->PlayClip(sm->loseMusic);

  // The first clip is recorded at 0 because effects were muted; the second at 0.25 from the
  // slider, untouched by muting the music in between.
  EXPECT_THAT(Effects().History(),
              ElementsAre(OneShot("winning_music", 0), OneShot("lose_music", 0.25f)));
  // Muting only brings the volume to 0; the track keeps running.
  EXPECT_TRUE(Music().IsPlaying());
  EXPECT_EQ(Music().Clip(), "main_music");
  EXPECT_EQ(Music().History().size(), 1u) << "the background track was never stopped";
}

TEST_F(SoundManagerTest, OnlyThePanelsOwnButtonsBlockBoardTaps) {
  sm->_OnButtonOpenPanel();
  EXPECT_TRUE(panel->IsActive());
  EXPECT_TRUE(gd->isPanelOpen);
  sm->_OnButtonClosePanel();
  EXPECT_FALSE(panel->IsActive());
  EXPECT_FALSE(gd->isPanelOpen);

  // From the city panel, which keeps the board blocked itself.
  for (bool cityPanelOpen : {true, false}) {
    // Tried with both values, since a call that always set or always cleared the flag would pass
    // with one of them.
    gd->isPanelOpen = cityPanelOpen;
    // Hidden again for each round, otherwise the panel opened by the previous one would satisfy
    // the check.
    panel->SetActive(false);
    sm->OpenPanelWhole();
    EXPECT_TRUE(panel->IsActive());
    EXPECT_EQ(gd->isPanelOpen, cityPanelOpen);
  }
}

}  // namespace
}  // namespace wabah::audio
