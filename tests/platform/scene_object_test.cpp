/*
 * Exercises the object tree: sibling order, reparenting, path lookup, active flags and component
 * lookup and removal. Objects are created through the App's scene, and parent links decide world
 * position and effective visibility. Moves that would make a cycle are refused, and component
 * removal is deferred until a frame runs.
 */
#include "platform/scene_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/recorder.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;
using testing::Recorder;

std::vector<std::string> Names(const std::vector<SceneObject*>& objects) {
  std::vector<std::string> names;
  for (SceneObject* object : objects) names.push_back(object->Name());
  return names;
}

class SceneObjectTest : public ::testing::Test {
 protected:
  App app{1};
  // Initialised from app, so it has to stay declared after it.
  Scene& scene = app.GetScene();
};

TEST_F(SceneObjectTest, SiblingIndexMovesChildWithinItsParent) {
  SceneObject& hand = scene.CreateObject("hand");
  for (const char* name : {"a", "b", "c", "d"}) scene.CreateObject(name, &hand);
  struct Case {
    const char* child;
    int index;
    std::vector<std::string> order;
  };
  // The cases build on each other, since the same hand is reordered each time. Moving d to 2
  // starts from d, a, b, c; taking d out leaves a, b, c, and putting it back at 2 gives a, b, d,
  // c.
  const Case cases[] = {
      {"d", 0, {"d", "a", "b", "c"}},  {"d", 2, {"a", "b", "d", "c"}},  {"a", 3, {"b", "d", "c", "a"}},
      {"b", 99, {"d", "c", "a", "b"}}, {"b", -5, {"b", "d", "c", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.child) + " to " + std::to_string(c.index));
    SceneObject* child = hand.FindChild(c.child);
    child->SetSiblingIndex(c.index);
    EXPECT_EQ(Names(hand.Children()), c.order);
    // Out-of-range indexes clamp to the ends: with four children 99 becomes 3 and -5 becomes 0.
    EXPECT_EQ(child->GetSiblingIndex(), std::clamp(c.index, 0, 3));
  }
}

TEST_F(SceneObjectTest, ReparentingAppendsAsLastChildAndKeepsWorldPositionUnlessAsked) {
  SceneObject& left = scene.CreateObject("left");
  left.SetPosition({10, 0, 0});
  SceneObject& right = scene.CreateObject("right");
  right.SetPosition({-5, 2, 0});
  scene.CreateObject("existing", &right);
  SceneObject& card = scene.CreateObject("card", &left);
  card.SetLocalPosition({1, 1, 0});

  ASSERT_TRUE(card.SetParent(&right));
  EXPECT_EQ(card.Parent(), &right);
  EXPECT_EQ(card.GetSiblingIndex(), 1);
  EXPECT_EQ(card.Position(), (Vector3{11, 1, 0}));
  // The card stood at (10, 0) + (1, 1) = (11, 1). Under a parent at (-5, 2), staying there takes a
  // local position of (16, -1).
  EXPECT_EQ(card.LocalPosition(), (Vector3{16, -1, 0}));
  EXPECT_EQ(left.ChildCount(), 0u);

  ASSERT_TRUE(card.SetParent(&left, KeepWorldPosition::No));
  // Here the local position (16, -1) is what stays, so the card jumps to (10, 0) + (16, -1) = (26,
  // -1).
  EXPECT_EQ(card.Position(), (Vector3{26, -1, 0}));

  ASSERT_TRUE(card.SetParent(nullptr));
  // Without a parent the card becomes a root and is appended after the existing ones.
  EXPECT_THAT(Names(scene.Roots()), ElementsAre("left", "right", "card"));
}

TEST_F(SceneObjectTest, ObjectCannotGoUnderItsOwnDescendant) {
  SceneObject& top = scene.CreateObject("top");
  SceneObject& middle = scene.CreateObject("middle", &top);
  SceneObject& bottom = scene.CreateObject("bottom", &middle);

  // Accepting this would close a loop and cut the subtree off from the roots. The refusal returns
  // false, leaves the links as they were and logs a line.
  EXPECT_FALSE(top.SetParent(&bottom));
  EXPECT_FALSE(top.SetParent(&top));
  EXPECT_EQ(top.Parent(), nullptr);
  EXPECT_EQ(bottom.Parent(), &middle);
  EXPECT_EQ(app.GetLog().Lines().size(), 2u);
}

TEST_F(SceneObjectTest, FindChildFollowsAPathOfNames) {
  SceneObject& panel = scene.CreateObject("panel");
  SceneObject& row = scene.CreateObject("row", &panel);
  SceneObject& label = scene.CreateObject("label", &row);

  EXPECT_EQ(panel.FindChild("row"), &row);
  EXPECT_EQ(panel.FindChild("row/label"), &label);
  // Each path segment names a direct child, so a grandchild is not found by its bare name.
  EXPECT_EQ(panel.FindChild("label"), nullptr);
  EXPECT_EQ(panel.FindChild("row/missing"), nullptr);
  EXPECT_EQ(panel.FindChild(""), nullptr);
}

TEST_F(SceneObjectTest, HidingAParentHidesTheSubtreeButKeepsChildFlags) {
  SceneObject& panel = scene.CreateObject("panel");
  SceneObject& row = scene.CreateObject("row", &panel);
  panel.SetActive(false);
  // IsActive reports the object's own flag, while IsActiveInHierarchy also needs its ancestors to
  // be active. That is why showing the panel again restores the row without touching it.
  EXPECT_TRUE(row.IsActive());
  EXPECT_FALSE(row.IsActiveInHierarchy());
  panel.SetActive(true);
  EXPECT_TRUE(row.IsActiveInHierarchy());
}

TEST_F(SceneObjectTest, RemovedComponentKeepsWorkingUntilTheEndOfTheStep) {
  std::vector<std::string> journal;
  SceneObject& pawn = scene.CreateObject("pawn");
  auto& mover = pawn.AddComponent<Recorder>(journal, "mover");
  // Lets the recorder get through its first frame, so that clearing the journal leaves only the
  // effects of the removal.
  app.Frame(0.1f);
  journal.clear();

  pawn.RemoveComponent(mover);
  // Removal is only requested at this point, so the component can still be looked up until a frame
  // carries it out.
  EXPECT_EQ(pawn.GetComponent<Recorder>(), &mover);
  app.Frame(0.1f);
  // No Update is recorded: the removed component gets just its two closing events in this frame.
  EXPECT_THAT(journal, ElementsAre("mover.OnDisable", "mover.OnDestroy"));
  EXPECT_EQ(pawn.GetComponent<Recorder>(), nullptr);
}

TEST_F(SceneObjectTest, GetComponentsFindsDerivedTypesInAttachmentOrder) {
  std::vector<std::string> journal;
  SceneObject& object = scene.CreateObject("object");
  auto& first = object.AddComponent<Recorder>(journal, "first");
  auto& second = object.AddComponent<Recorder>(journal, "second");
  // Lookup matches base types too, and the first attached component wins.
  EXPECT_EQ(object.GetComponent<Component>(), &first);
  EXPECT_THAT(object.GetComponents<Recorder>(), ElementsAre(&first, &second));
}

TEST_F(SceneObjectTest, KeepingAChildAcrossLoadsMovesItToTheTopLevel) {
  SceneObject& menu = scene.CreateObject("menu");
  menu.SetPosition({1, 2, 0});
  SceneObject& controller = scene.CreateObject("controller", &menu);
  controller.SetLocalPosition({1, 0, 0});
  controller.DontDestroyOnLoad();
  EXPECT_EQ(controller.Parent(), nullptr);
  EXPECT_TRUE(controller.IsKeptAcrossLoads());
  // Detaching keeps the world position, (1, 2) + (1, 0) = (2, 2), which is now held without a
  // parent.
  EXPECT_EQ(controller.Position(), (Vector3{2, 2, 0}));
}

}  // namespace
}  // namespace wabah::platform
