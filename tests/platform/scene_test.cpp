/*
 * Checks cloning, searching and deferred destruction in a scene. Instantiate copies an object with
 * its subtree and copyable components, redirects references that pointed into the original, and
 * only then wakes the copy. Searches walk the tree in order and skip hidden objects unless told
 * otherwise. Destroy only marks an object; a later point in the frame removes it with its
 * children, and the shared journal shows when that happens.
 */
#include "platform/scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/button.h"
#include "platform/clone_map.h"
#include "platform/recorder.h"
#include "platform/text.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Recorder;

// A row of a listing that points at its own label, as scene builders wire templates.
class ListingRow : public Cloneable<ListingRow> {
 public:
  // Points at a component elsewhere in the row's subtree, so a plain member copy would leave the
  // clone pointing at the template's label.
  Text* label = nullptr;
  int32_t lastNumber = -1;

  // Registers a handler tied to this instance, which a clone must not inherit as it is; the
  // handler test below checks that.
  ListingRow() { RegisterAction("RPC_Number", &ListingRow::RPC_Number); }
  void RPC_Number(int32_t number) { lastNumber = number; }
  // Replaces the copied pointer with the label's counterpart in the clone.
  void RemapAfterClone(const CloneMap& map) override { label = map.Map(label); }
};

// Not copyable: Instantiate must leave it out and say so.
class Controller : public Component {};

class SceneTest : public ::testing::Test {
 protected:
  App app{1};
  Scene& scene = app.GetScene();
  std::vector<std::string> journal;
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

// Builds a template with a component, a label that it points to and a hidden child, so that one
// copy covers properties, child order, active flags and inner references.
TEST_F(SceneTest, InstantiateCopiesTheTreeWithItsComponentsUnderTheContainer) {
  SceneObject& container = scene.CreateObject("playersPanel");
  SceneObject& original = scene.CreateObject("rowTemplate");
  original.SetTag("Row");
  original.SetLocalPosition({1, 2, 0});
  auto& row = original.AddComponent<ListingRow>();
  SceneObject& labelObject = scene.CreateObject("label", &original);
  row.label = &labelObject.AddComponent<Text>("template");
  SceneObject& hiddenMark = scene.CreateObject("mark", &original);
  hiddenMark.SetActive(false);

  SceneObject& copy = scene.Instantiate(original, &container);

  EXPECT_EQ(copy.Parent(), &container);
  EXPECT_EQ(copy.Name(), "rowTemplate");
  EXPECT_EQ(copy.Tag(), "Row");
  // The template's local position is carried over as it is and now counts relative to the
  // container.
  EXPECT_EQ(copy.LocalPosition(), (Vector3{1, 2, 0}));
  ASSERT_EQ(copy.ChildCount(), 2u);
  EXPECT_EQ(copy.Child(0).Name(), "label");
  EXPECT_FALSE(copy.Child(1).IsActive());
  auto* copiedRow = copy.GetComponent<ListingRow>();
  ASSERT_NE(copiedRow, nullptr);
  ASSERT_NE(copiedRow, &row);
  auto* copiedLabel = copy.Child(0).GetComponent<Text>();
  ASSERT_NE(copiedLabel, nullptr);
  EXPECT_EQ(copiedRow->label, copiedLabel) << "references into the template point into the copy";
  EXPECT_EQ(copiedLabel->GetText(), "template");

  // Writing to the copy must leave the template's own text alone, or later copies would start with
  // the wrong content.
  copiedLabel->SetText("0. Ana");
  EXPECT_EQ(row.label->GetText(), "template");
  EXPECT_EQ(original.ChildCount(), 2u);
}

TEST_F(SceneTest, CopiedComponentsCarryHandlersBoundToTheCopy) {
  SceneObject& original = scene.CreateObject("card");
  auto& row = original.AddComponent<ListingRow>();
  SceneObject& copy = scene.Instantiate(original, nullptr);

  // The action is looked up by name on the copy and called with a list of typed values; the true
  // result says that a handler accepted them.
  ASSERT_TRUE(copy.FindAction("RPC_Number")(std::vector<ActionValue>{int32_t{9}}));
  EXPECT_EQ(copy.GetComponent<ListingRow>()->lastNumber, 9);
  // The original keeps -1, which proves that the handler writes to the copy and not to the
  // template.
  EXPECT_EQ(row.lastNumber, -1);
}

TEST_F(SceneTest, CopiedButtonKeepsTheBuildersBindings) {
  int clicks = 0;
  SceneObject& original = scene.CreateObject("cardButton");
  // The listener captures the counter by reference, so its copy on the new button increments the
  // same variable.
  original.AddComponent<Button>().OnClick().AddListener([&clicks] { ++clicks; });
  SceneObject& copy = scene.Instantiate(original, nullptr);
  EXPECT_TRUE(copy.GetComponent<Button>()->Click());
  EXPECT_EQ(clicks, 1);
}

TEST_F(SceneTest, InstantiateWakesTheCopyOnlyOnceItIsComplete) {
  SceneObject& original = scene.CreateObject("template");
  original.AddComponent<Recorder>(journal, "parent");
  scene.CreateObject("child", &original).AddComponent<Recorder>(journal, "child");
  // Drops the events written by the originals, leaving only those of the copy.
  Take();

  SceneObject& copy = scene.Instantiate(original, {5, 5, 0}, nullptr);
  // The cloned recorders keep their labels and journal, so these names belong to the copies. The
  // parent wakes before the child, and no Start appears because no frame has run.
  EXPECT_THAT(Take(), ElementsAre("parent.Awake", "parent.OnEnable", "child.Awake", "child.OnEnable"));
  EXPECT_EQ(copy.Position(), (Vector3{5, 5, 0}));
}

TEST_F(SceneTest, ComponentWithoutCopyIsLeftOutWithADiagnosticLine) {
  SceneObject& original = scene.CreateObject("manager");
  original.AddComponent<Controller>();
  original.AddComponent<Text>("kept");
  SceneObject& copy = scene.Instantiate(original, nullptr);
  EXPECT_EQ(copy.GetComponent<Controller>(), nullptr);
  EXPECT_NE(copy.GetComponent<Text>(), nullptr);
  // Exactly one line is logged: the Text beside the controller is copied without any message.
  ASSERT_EQ(app.GetLog().Lines().size(), 1u);
  EXPECT_THAT(app.GetLog().Lines()[0], HasSubstr("'manager'"));
}

TEST_F(SceneTest, FindObjectOfTypeReturnsTheFirstActiveInTreeOrder) {
  SceneObject& hidden = scene.CreateObject("hidden");
  hidden.SetActive(false);
  auto& hiddenText = hidden.AddComponent<Text>("hidden");
  SceneObject& board = scene.CreateObject("board");
  auto& nested = scene.CreateObject("city", &board).AddComponent<Text>("nested");
  auto& later = scene.CreateObject("later").AddComponent<Text>("later");

  // The hidden text comes first in the tree but is skipped; the nested one precedes the later root
  // because a root's children are visited before the next root.
  EXPECT_EQ(scene.FindObjectOfType<Text>(), &nested);
  EXPECT_EQ(scene.FindObjectOfType<Text>(FindInactive::Include), &hiddenText);
  EXPECT_THAT(scene.FindObjectsOfType<Text>(), ElementsAre(&nested, &later));
  EXPECT_EQ(scene.FindObjectOfType<Button>(), nullptr);
  // Called from a component, the search still covers the whole scene and not just that component's
  // object.
  EXPECT_EQ(later.FindObjectOfType<Text>(), &nested);
}

TEST_F(SceneTest, FindByNameAndTagSkipHiddenObjects) {
  SceneObject& panel = scene.CreateObject("panel");
  SceneObject& card = scene.CreateObject("card", &panel);
  card.SetTag("Epidemic");
  // The card's own flag stays on, but its hidden parent is enough to exclude it from both lookups.
  panel.SetActive(false);
  EXPECT_EQ(scene.Find("card"), nullptr);
  EXPECT_EQ(scene.FindWithTag("Epidemic"), nullptr);
  panel.SetActive(true);
  EXPECT_EQ(scene.Find("card"), &card);
  EXPECT_EQ(scene.FindWithTag("Epidemic"), &card);
}

TEST_F(SceneTest, DestroyDuringUpdateTakesEffectAfterTheUpdateStep) {
  SceneObject& first = scene.CreateObject("first");
  auto& killer = first.AddComponent<Recorder>(journal, "first");
  SceneObject& second = scene.CreateObject("second");
  second.AddComponent<Recorder>(journal, "second");
  scene.CreateObject("child", &second).AddComponent<Recorder>(journal, "child");
  // Gets the first frame out of the way so that the frames checked below contain only updates and
  // destruction.
  app.Frame(0.1f);
  Take();

  // A weak reference can be tested after the object is gone, when the plain reference no longer
  // may be used.
  WeakRef<SceneObject> ref = second.Ref();
  killer.onUpdate = [&](float) {
    second.Destroy();
    EXPECT_EQ(scene.Find("second"), &second) << "still in the tree during the step";
  };
  app.Frame(0.1f);
  // The victim and its child still get their Update in this frame, although Destroy was called
  // before their turn. Removal follows the updates and takes the parent's events first, then the
  // child's.
  EXPECT_THAT(Take(), ElementsAre("first.Update", "second.Update", "child.Update", "second.OnDisable",
                                  "second.OnDestroy", "child.OnDisable", "child.OnDestroy"));
  EXPECT_FALSE(ref);
  EXPECT_EQ(scene.Find("second"), nullptr);

  // The hook refers to the destroyed object, so it must be cleared before another frame calls it.
  killer.onUpdate = nullptr;
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("first.Update"));
}

TEST_F(SceneTest, DestroysRequestedByOnDestroyHappenInTheSameFlush) {
  SceneObject& a = scene.CreateObject("a");
  auto& recorder = a.AddComponent<Recorder>(journal, "a");
  SceneObject& b = scene.CreateObject("b");
  b.AddComponent<Recorder>(journal, "b");
  // Asks for b's destruction while the flush is already removing a.
  recorder.onDestroy = [&b] { b.Destroy(); };
  Take();

  a.Destroy();
  // A repeated request has no further effect; the journal shows a single OnDestroy for a.
  a.Destroy();
  app.Frame(0.1f);
  // One frame removes both objects: the flush goes on until requests made during it are done as
  // well.
  EXPECT_THAT(Take(), ElementsAre("a.OnDisable", "a.OnDestroy", "b.OnDisable", "b.OnDestroy"));
  EXPECT_TRUE(scene.Roots().empty());
}

}  // namespace
}  // namespace wabah::platform
