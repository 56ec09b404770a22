/*
 * Builds a panel whose button listeners drive the app's effects and music players, while a
 * component on the same panel polls the music player and writes its state into a text.
 */
#include "web/audio_test_scene.h"

#include <functional>
#include <string>

#include "platform/app.h"
#include "platform/button.h"
#include "platform/text.h"

namespace wabah::web {

namespace {

// Shows whether the music player plays.
class MusicStateEcho : public platform::Component {
 public:
  explicit MusicStateEcho(platform::Text& state) : state_(state) {}

 protected:
  void Update(float) override {
    state_.SetText(GetApp().GetMusicPlayer().IsPlaying() ? "music playing" : "music stopped");
  }

 private:
  // Not owned: the text sits on a child object of the panel and must outlive the updates of this
  // component.
  platform::Text& state_;
};

// `name` serves as both the object's name and its visible caption.
platform::SceneObject& AddButton(platform::SceneObject& parent, const std::string& name, std::function<void()> run) {
  platform::SceneObject& object = parent.GetScene().CreateObject(name, &parent);
  object.AddComponent<platform::Button>().OnClick().AddListener(std::move(run));
  object.GetScene().CreateObject("Caption", &object).AddComponent<platform::Text>(name);
  return object;
}

}  // namespace

void BuildAudioTestScene(platform::App& app) {
  platform::Scene& scene = app.GetScene();
  platform::SceneObject& panel = scene.CreateObject("AudioTestPanel");
  auto& state = scene.CreateObject("MusicState", &panel).AddComponent<platform::Text>();
  panel.AddComponent<MusicStateEcho>(state);
  // The listeners run after this function has returned, so they capture only `app`, which must
  // outlive the buttons.
  AddButton(panel, "OneShotButton", [&app] { app.GetEffectsPlayer().PlayOneShot("draw_card", 0.5f); });
  AddButton(panel, "ShortMusicButton", [&app] {
    platform::AudioPlayer& music = app.GetMusicPlayer();
    music.SetClip("end_turn");
    // This is the same player that was set to loop for "main_music", so looping is turned off
    // explicitly; neither button brings "main_music" back.
    music.SetLoop(false);
    music.Play();
  });

  platform::AudioPlayer& music = app.GetMusicPlayer();
  music.SetClip("main_music");
  music.SetLoop(true);
  music.Play();
}

}  // namespace wabah::web
