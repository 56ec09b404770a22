/*
 * Loads scenes through registered builder functions and checks the exact order of what follows. A
 * load destroys the old objects except the kept ones, runs the builder, wakes the new objects,
 * announces the scene index and then starts them. The fixture writes component events and the
 * announcement into one journal, so their relative order shows up in a single list.
 */
#include "platform/scene_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/recorder.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;
using testing::Recorder;

class SceneLoading : public ::testing::Test {
 protected:
  SceneLoading() {
    app.GetSceneManager().SceneLoaded().AddListener(
        [this](int index) { journal.push_back("loaded " + std::to_string(index)); });
  }

  // Uses the name for both the object and its recorder, and returns the recorder so that a builder
  // can attach hooks to it.
  Recorder& Add(const char* name) {
    return app.GetScene().CreateObject(name).AddComponent<Recorder>(journal, name);
  }
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
  std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    for (SceneObject* root : app.GetScene().Roots()) names.push_back(root->Name());
    return names;
  }

  App app{1};
  std::vector<std::string> journal;
};

TEST_F(SceneLoading, LoadWakesEverythingThenNotifiesThenStartsInCreationOrder) {
  app.GetSceneManager().Register(0, [this](App&) {
    Add("lobby");
    Add("signIn");
  });
  ASSERT_TRUE(app.LoadScene(0));
  // Each object is awakened and enabled before the next, but no Start runs until after the loaded
  // event, so listeners see a scene that is awake and not yet started.
  EXPECT_THAT(Take(), ElementsAre("lobby.Awake", "lobby.OnEnable", "signIn.Awake", "signIn.OnEnable",
                                  "loaded 0", "lobby.Start", "signIn.Start"));
  EXPECT_EQ(app.GetSceneManager().CurrentIndex(), 0);
}

TEST_F(SceneLoading, KeptObjectsSurviveWhileTheOldSceneIsDestroyedFirst) {
  app.GetSceneManager().Register(0, [this](App&) {
    Add("room").Object().DontDestroyOnLoad();
    Add("lobby");
  });
  app.GetSceneManager().Register(1, [this](App&) { Add("board"); });
  app.LoadScene(0);
  Take();

  app.LoadScene(1);
  // The kept room writes nothing here: it is neither disabled nor awakened again by the second
  // load.
  EXPECT_THAT(Take(), ElementsAre("lobby.OnDisable", "lobby.OnDestroy", "board.Awake", "board.OnEnable",
                                  "loaded 1", "board.Start"));
  // The kept object stays ahead of the new scene's objects among the roots.
  EXPECT_THAT(RootNames(), ElementsAre("room", "board"));
  EXPECT_EQ(app.GetSceneManager().CurrentIndex(), 1);
}

TEST_F(SceneLoading, SecondInstanceDestroyingItselfInAwakeNeverStarts) {
  app.GetSceneManager().Register(0, [this](App&) {
    Add("settings");
    Recorder& duplicate = Add("settings copy");
    // Awake has not run yet when Add returns inside a builder, so a hook assigned here is still in
    // time.
    duplicate.onAwake = [&duplicate] { duplicate.Object().Destroy(); };
  });
  app.LoadScene(0);
  // Destroy only marks the object, so OnEnable still follows its Awake. The mark then suppresses
  // Start, and the removal comes after the other object has started.
  EXPECT_THAT(Take(), ElementsAre("settings.Awake", "settings.OnEnable", "settings copy.Awake",
                                  "settings copy.OnEnable", "loaded 0", "settings.Start",
                                  "settings copy.OnDisable", "settings copy.OnDestroy"));
  EXPECT_THAT(RootNames(), ElementsAre("settings"));
}

TEST_F(SceneLoading, UnknownIndexChangesNothingAndSaysSo) {
  app.GetSceneManager().Register(0, [this](App&) { Add("lobby"); });
  app.LoadScene(0);
  Take();
  // A refused load returns false and leaves the current scene untouched; the log line is the only
  // trace.
  EXPECT_FALSE(app.LoadScene(3));
  EXPECT_THAT(Take(), ElementsAre());
  EXPECT_EQ(app.GetSceneManager().CurrentIndex(), 0);
  EXPECT_THAT(app.GetLog().Lines(), ElementsAre("LoadScene: no scene has index 3"));
}

TEST_F(SceneLoading, LoadAskedForDuringALoadFollowsItBeforeReturning) {
  // The request made inside Start does not interrupt the running load. It is carried out
  // afterwards, but still inside the outer LoadScene(0), so that call returns with scene 1
  // current.
  app.GetSceneManager().Register(0, [this](App&) { Add("menu").onStart = [this] { app.LoadScene(1); }; });
  app.GetSceneManager().Register(1, [this](App&) { Add("game"); });
  app.LoadScene(0);
  EXPECT_THAT(Take(), ElementsAre("menu.Awake", "menu.OnEnable", "loaded 0", "menu.Start", "menu.OnDisable",
                                  "menu.OnDestroy", "game.Awake", "game.OnEnable", "loaded 1", "game.Start"));
  EXPECT_EQ(app.GetSceneManager().CurrentIndex(), 1);
}

}  // namespace
}  // namespace wabah::platform
