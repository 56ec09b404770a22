/*
 * Checks when a component's lifecycle callbacks run as its object is created, hidden, disabled,
 * moved and destroyed. Recorders append their name and the callback to the fixture's journal, and
 * the tests take the journal after a step to see what that step caused. Adding a component to a
 * visible object wakes and enables it at once, while Start, Update and the destruction of an
 * object wait for a frame.
 */
#include "platform/component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/recorder.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;
using testing::Recorder;

class ComponentLifecycle : public ::testing::Test {
 protected:
  App app{1};
  std::vector<std::string> journal;
  // Initialised from app, so it has to be declared after it.
  Scene& scene = app.GetScene();

  std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

TEST_F(ComponentLifecycle, RunsAwakeEnableStartUpdateThenDisableDestroyInOrder) {
  SceneObject& object = scene.CreateObject("object");
  object.AddComponent<Recorder>(journal, "a");
  EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable"));

  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("a.Start", "a.Update"));
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("a.Update"));

  object.Destroy();
  EXPECT_THAT(Take(), ElementsAre()) << "destroy waits for the end of the step";
  // An object marked for destruction gets no further Update, just its two closing callbacks.
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("a.OnDisable", "a.OnDestroy"));
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre());
}

TEST_F(ComponentLifecycle, ComponentCreatedDuringUpdateStartsInTheNextFrame) {
  auto& a = scene.CreateObject("a").AddComponent<Recorder>(journal, "a");
  bool created = false;
  // The flag stops a from creating another b in every later frame.
  a.onUpdate = [&](float) {
    if (created) return;
    created = true;
    scene.CreateObject("b").AddComponent<Recorder>(journal, "b");
  };
  Take();

  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("a.Start", "a.Update", "b.Awake", "b.OnEnable"));
  app.Frame(0.1f);
  // Pending starts run before the updates, so b.Start comes ahead of a.Update although a is older.
  EXPECT_THAT(Take(), ElementsAre("b.Start", "a.Update", "b.Update"));
}

TEST_F(ComponentLifecycle, ComponentsOfAHiddenObjectWakeWhenFirstShownAndStartOnlyOnce) {
  SceneObject& panel = scene.CreateObject("panel");
  // Hidden before the row is attached, so that AddComponent cannot wake the recorder.
  panel.SetActive(false);
  scene.CreateObject("row", &panel).AddComponent<Recorder>(journal, "row");
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre());

  panel.SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("row.Awake", "row.OnEnable"));
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("row.Start", "row.Update"));

  panel.SetActive(false);
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("row.OnDisable"));

  panel.SetActive(true);
  app.Frame(0.1f);
  // Showing the row again repeats neither Awake nor Start.
  EXPECT_THAT(Take(), ElementsAre("row.OnEnable", "row.Update"));
}

TEST_F(ComponentLifecycle, DisabledComponentNeitherStartsNorUpdatesUntilEnabled) {
  auto& a = scene.CreateObject("a").AddComponent<Recorder>(journal, "a");
  // Awake and OnEnable have already run inside AddComponent, so this adds OnDisable, and Start
  // stays pending until the component is enabled again.
  a.SetEnabled(false);
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable"));
  EXPECT_FALSE(a.IsActiveAndEnabled());

  a.SetEnabled(true);
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("a.OnEnable", "a.Start", "a.Update"));
}

TEST_F(ComponentLifecycle, ObjectDestroyedBeforeItsFirstFrameNeverStarts) {
  {
    // The batch holds Awake back until the block ends. Without it, Awake would run inside
    // AddComponent, before the onAwake hook below is set.
    Scene::BuildBatch batch(scene);
    auto& a = scene.CreateObject("a").AddComponent<Recorder>(journal, "a");
    a.onAwake = [&a] { a.Object().Destroy(); };
  }
  app.Frame(0.1f);
  // Destroying the object from Awake does not cut the sequence short: OnEnable still runs and is
  // paired with OnDisable.
  EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"));
}

TEST_F(ComponentLifecycle, MovingUnderAHiddenParentDisablesAndBackEnables) {
  SceneObject& hidden = scene.CreateObject("hidden");
  hidden.SetActive(false);
  SceneObject& card = scene.CreateObject("card");
  card.AddComponent<Recorder>(journal, "card");
  Take();

  // No frame runs in this test after the move, so a change of parent must take effect at once.
  card.SetParent(&hidden);
  EXPECT_THAT(Take(), ElementsAre("card.OnDisable"));
  card.SetParent(nullptr);
  EXPECT_THAT(Take(), ElementsAre("card.OnEnable"));
}

}  // namespace
}  // namespace wabah::platform
