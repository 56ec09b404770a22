/*
 * Runs a table of visible changes on one scene object and its components, applying each change
 * twice. The first application must move the element's own revision and the scene's generation,
 * and the second must move neither. Both counters are read through the same closures before and
 * after, so a new case needs only a change and a revision getter.
 */
#include "platform/visual_component.h"

#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/image.h"
#include "platform/sprite.h"
#include "platform/text.h"

namespace wabah::platform {
namespace {

// A front end redraws what changed: an element's revision and the scene's generation move on a
// visible change and stay put when a setter writes the same value again.
TEST(ChangeTracking, OnlyRealChangesMoveRevisionAndGeneration) {
  App app{1};
  Scene& scene = app.GetScene();
  SceneObject& object = scene.CreateObject("yellowCube");
  auto& text = object.AddComponent<Text>("0");
  auto& image = object.AddComponent<Image>("frame");
  auto& sprite = object.AddComponent<Sprite>("cube");

  struct Case {
    const char* label;
    std::function<void()> change;
    std::function<uint64_t()> revision;
  };
  const Case cases[] = {
      {"text", [&] { text.SetText("1"); }, [&] { return text.Revision(); }},
      {"image colour",
       [&] {
         image.SetColor({1, 1, 1, 0.5f});
       },
       [&] { return image.Revision(); }},
      {"sprite order", [&] { sprite.SetDrawingOrder(3); }, [&] { return sprite.Revision(); }},
      {"object shown", [&] { object.SetActive(false); }, [&] { return object.Revision(); }},
      {"object moved",
       [&] {
         object.SetPosition({1, 0, 0});
       },
       [&] { return object.Revision(); }},
  };
  // The cases share one object and run in order, so the move is tested on an object already hidden
  // by the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    uint64_t generation = scene.ChangeGeneration();
    uint64_t revision = c.revision();
    c.change();
    EXPECT_EQ(c.revision(), revision + 1);
    EXPECT_GT(scene.ChangeGeneration(), generation);
    // Taken again after the first change, so that the repeat is measured on its own.
    generation = scene.ChangeGeneration();
    c.change();
    EXPECT_EQ(c.revision(), revision + 1);
    EXPECT_EQ(scene.ChangeGeneration(), generation);
  }
}

}  // namespace
}  // namespace wabah::platform
