/*
 * Checks the order of work inside one App frame: message pump, finished HTTP requests, component
 * starts, pointer events, updates and then the draw hook. It also covers what an App holds between
 * frames, namely its clock, input, static references and services. The frame tests call Frame with
 * a time step and read a journal that hooks and recorders append to.
 */
#include "platform/app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/fake_http_client.h"
#include "platform/recorder.h"
#include "platform/tap_shape.h"

namespace wabah::platform {
namespace {

using ::testing::ElementsAre;
using testing::Recorder;

class Frames : public ::testing::Test {
 protected:
  App app{1};
  std::vector<std::string> journal;
  // Empties the journal while returning it, so each expectation sees just the entries added since
  // the last call.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

TEST_F(Frames, StepsRunPumpRequestsStartsPointerUpdateThenDraw) {
  auto http = std::make_unique<FakeHttpClient>();
  // Keep this reference before the move: the App takes over the client, and the test still has to
  // complete the request by hand.
  FakeHttpClient& fake = *http;
  app.SetHttpClient(std::move(http));
  app.GetHttp().Post({"https://x/", "{}", {}}, [this](const HttpResult&) { journal.push_back("http"); });
  // The reply is ready before the frame, but the completion runs inside Frame; had it run here,
  // the Take below would have dropped its "http" entry.
  fake.CompleteNext({200, "{}", ""});

  SceneObject& city = app.GetScene().CreateObject("city");
  city.AddComponent<TapShape>(1.0f);
  city.AddComponent<Recorder>(journal, "city");
  app.GetScene().CreateObject("camera").AddComponent<Camera>().SetPosition({0, 0, -10});
  // The point must fall on the city's shape as the camera sees it, or OnHover would be missing
  // from the list.
  app.GetInput().PointerMove({640, 360});
  app.SetMessagePump([this] { journal.push_back("pump"); });
  app.SetDrawHook([this] { journal.push_back("draw"); });
  // Drops the Awake and OnEnable entries that adding the recorder produced.
  Take();

  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("pump", "http", "city.Start", "city.OnHover", "city.Update", "draw"));
}

TEST_F(Frames, SceneLoadedFromAMessageIsSetUpForTheNextMessage) {
  app.GetSceneManager().Register(
      1, [this](App& a) { a.GetScene().CreateObject("game").AddComponent<Recorder>(journal, "game"); });
  // LoadScene returns with the new components awake, enabled and started, so the next message in
  // the same pump can rely on them; Update still waits for its turn in the frame.
  app.SetMessagePump([this] {
    journal.push_back("switch scene");
    app.LoadScene(1);
    journal.push_back("next message");
  });
  app.Frame(0.1f);
  EXPECT_THAT(Take(), ElementsAre("switch scene", "game.Awake", "game.OnEnable", "game.Start", "next message",
                                  "game.Update"));
}

TEST_F(Frames, ClockCountsFramesAndTime) {
  app.Frame(0.25f);
  app.Frame(0.5f);
  EXPECT_EQ(app.GetClock().FrameCount(), 2u);
  EXPECT_FLOAT_EQ(app.GetClock().DeltaTime(), 0.5f);
  EXPECT_DOUBLE_EQ(app.GetClock().TimeSinceStart(), 0.75);
}

TEST_F(Frames, InputEdgesLastOneFrame) {
  Input& input = app.GetInput();
  input.PointerDown({1, 1});
  input.KeyDown(Key::LeftArrow);
  input.Wheel(2);
  bool sawEdges = false;
  // The edges are read from inside the pump because Frame clears them before it returns.
  app.SetMessagePump([&] { sawEdges = input.GetPointerDown() && input.GetKeyDown(Key::LeftArrow); });
  app.Frame(0.1f);
  EXPECT_TRUE(sawEdges);
  EXPECT_FALSE(input.GetPointerDown());
  EXPECT_FALSE(input.GetKeyDown(Key::LeftArrow));
  EXPECT_EQ(input.WheelDelta(), 0);
  EXPECT_TRUE(input.GetPointer()) << "held state stays";
  EXPECT_TRUE(input.GetKey(Key::LeftArrow));
}

TEST_F(Frames, FrameCalledFromInsideAFrameIsRefused) {
  // The inner call returns without advancing the clock and leaves one log line, so the count stays
  // at 1.
  app.SetMessagePump([this] { app.Frame(0.1f); });
  app.Frame(0.1f);
  EXPECT_EQ(app.GetClock().FrameCount(), 1u);
  EXPECT_EQ(app.GetLog().Lines().size(), 1u);
}

// Puts itself into its own App's statics on waking, which happens within AddComponent, so Get
// finds it before a frame has run.
class GameManager : public Component {
 protected:
  void Awake() override { GetApp().GetStatics().Set(this); }
};

TEST(StaticReferences, BelongToTheirAppAndClearWhenTheComponentIsDestroyed) {
  App first{1};
  App second{2};
  auto& manager = first.GetScene().CreateObject("manager").AddComponent<GameManager>();
  EXPECT_EQ(first.GetStatics().Get<GameManager>(), &manager);
  EXPECT_EQ(second.GetStatics().Get<GameManager>(), nullptr);

  manager.Object().Destroy();
  // Destroy takes effect during a frame, so the reference is checked after one.
  first.Frame(0.1f);
  EXPECT_EQ(first.GetStatics().Get<GameManager>(), nullptr);
}

TEST(Services, AppOwnsOneServicePerType) {
  struct Client {
    int id;
  };
  App app{1};
  EXPECT_EQ(app.GetServices().Find<Client>(), nullptr);
  app.GetServices().Emplace<Client>(Client{1});
  // A second Emplace of the same type replaces the first service, so Find gives this address with
  // id 2.
  Client& replaced = app.GetServices().Emplace<Client>(Client{2});
  EXPECT_EQ(app.GetServices().Find<Client>(), &replaced);
  EXPECT_EQ(replaced.id, 2);
}

}  // namespace
}  // namespace wabah::platform
