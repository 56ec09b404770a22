// The tutorial, the help panel with its topics and counter, the toggle scan, the components only
// the local pawn keeps, and the settings screen's switcher.

#include <gtest/gtest.h>

#include "harness/room_harness.h"
#include "help/all_help_controller.h"
#include "help/components_to_disable.h"
#include "help/game_setting_controller.h"
#include "help/help_pages.h"
#include "help/item_toggle.h"
#include "help/tutorial_controller.h"
#include "input/gesture_detector.h"
#include "net/net_identity.h"
#include "net/room_client.h"
#include "platform/app.h"
#include "platform/button.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"
#include "platform/toggle.h"
#include "platform/window.h"
#include "scenes/game_scene_builder.h"
#include "scenes/help_config.h"

#include <filesystem>

namespace wabah::help {
namespace {

using platform::SceneObject;

// A game scene's help: three tutorial pages, a help panel with two topics (five pages and two),
// and the panel of the first infected cities.
class HelpScene : public ::testing::Test {
 protected:
  // Wires the components by hand, as a scene builder would, and runs one frame only at the end,
  // when every reference is set. That frame starts the tutorial, which blocks the board, so each
  // test begins with isPanelOpen true. The help panel is inactive by then and does not start until
  // it is shown.
  HelpScene() {
    platform::Scene& scene = app.GetScene();
    gd = &scene.CreateObject("GestureDetector").AddComponent<input::GestureDetector>();
    infected = &scene.CreateObject("InfectedCityPanel");
    // Hidden from the start, so a test that finds it shown knows that closing the help did it.
    infected->SetActive(false);

    SceneObject& panel = scene.CreateObject("HelpPanel");
    help = &panel.AddComponent<AllHelpController>();
    help->textPage = &scene.CreateObject("HelpPageText", &panel).AddComponent<platform::Text>();
    help->kotaInfeksi = infected;
    // Both lists are indexed by topic: the first holds a tab's picture while its topic is chosen,
    // the second its picture otherwise.
    help->selectedButton = {"tab_a_on", "tab_b_on"};
    help->normalButton = {"tab_a", "tab_b"};
    for (int t = 0; t < 2; ++t) {
      SceneObject& topicObject = scene.CreateObject("Topic" + std::to_string(t), &panel);
      auto& topic = topicObject.AddComponent<HelpController>();
      // Must match the topic's place in the two picture lists above; topic 1 goes with "tab_b_on"
      // and "tab_b".
      topic.helpIdx = t;
      const int pages = t == 0 ? 5 : 2;
      for (int p = 0; p < pages; ++p) {
        // The digits are topic and page, both from 0: "picture04" is the last of topic 0's five
        // pages, "picture10" the first of topic 1.
        topic.AllImagehelp.push_back("picture" + std::to_string(t) + std::to_string(p));
        topic.allDescription.push_back("caption " + std::to_string(t) + std::to_string(p));
      }
      topic.frame = &scene.CreateObject("Frame", &topicObject).AddComponent<platform::Image>();
      topic.descriptionText = &scene.CreateObject("Caption", &topicObject).AddComponent<platform::Text>();
      // The tab hangs on the panel and not on its topic, so hiding the topic leaves the tab on
      // screen.
      topic.myButton = &scene.CreateObject("Tab", &panel).AddComponent<platform::Image>(help->normalButton[t]);
      // Only topic 0 is active, in agreement with currentHelp below.
      topicObject.SetActive(t == 0);
      topics.push_back(&topic);
    }
    help->currentHelp = topics[0];
    panel.SetActive(false);

    SceneObject& tutorialObject = scene.CreateObject("Tutorial");
    tutorial = &tutorialObject.AddComponent<TutorialController>();
    for (int p = 0; p < 3; ++p) tutorial->tutorial.push_back(&scene.CreateObject("Page" + std::to_string(p), &tutorialObject));
    tutorial->helpPanel = &panel;
    app.Frame(0.1f);
  }

  std::string Counter() const { return help->textPage->GetText(); }
  // Asks about the whole parent chain: a page whose own flag is on still counts as hidden while
  // its parent is inactive.
  bool Shown(const SceneObject& object) const { return object.IsActiveInHierarchy(); }

  // Owns the scene; the pointers below only refer to objects in it.
  platform::App app{1};
  input::GestureDetector* gd = nullptr;
  SceneObject* infected = nullptr;
  AllHelpController* help = nullptr;
  std::vector<HelpController*> topics;
  TutorialController* tutorial = nullptr;
};

// With three pages idx runs from 0 to 2. A step back at 0 changes nothing, while a step forward at
// 2 closes the tutorial, opens the help and frees the board. The step back from the last page
// shows that reaching it does not yet commit the player to leaving.
TEST_F(HelpScene, TheTutorialBlocksTheBoardPageByPageAndItsLastPageOpensHelpAndUnblocks) {
  EXPECT_TRUE(gd->isPanelOpen);
  EXPECT_TRUE(Shown(*tutorial->tutorial[0]));
  EXPECT_FALSE(Shown(*tutorial->tutorial[1]));
  tutorial->PrevTutorial();  // at the first page: nothing
  EXPECT_EQ(tutorial->idx, 0);
  EXPECT_TRUE(Shown(*tutorial->tutorial[0]));
  tutorial->NextTutorial();
  tutorial->NextTutorial();
  EXPECT_EQ(tutorial->idx, 2);
  EXPECT_FALSE(Shown(*tutorial->tutorial[1]));
  EXPECT_TRUE(Shown(*tutorial->tutorial[2]));
  tutorial->PrevTutorial();
  EXPECT_TRUE(Shown(*tutorial->tutorial[1]));
  tutorial->NextTutorial();
  // Standing on the last page is not enough: the board stays blocked and the help closed until one
  // more step.
  EXPECT_TRUE(gd->isPanelOpen);
  EXPECT_FALSE(Shown(help->Object()));

  tutorial->NextTutorial();  // the last page
  EXPECT_FALSE(Shown(tutorial->Object()));
  EXPECT_TRUE(Shown(help->Object()));
  EXPECT_FALSE(gd->isPanelOpen);
}

TEST_F(HelpScene, TheCounterReadsTheCurrentTopicsPageAndStopsAtItsEnds) {
  app.Frame(0.1f);  // the panel's Start once it is shown
  // Opens the panel directly, without going through the tutorial; the frame after it lets the
  // panel's components start before the counter is read.
  help->_OnButtonOpenPanel();
  app.Frame(0.1f);
  EXPECT_EQ(Counter(), "(1/5)");
  EXPECT_EQ(topics[0]->frame->Picture(), "picture00");
  EXPECT_EQ(topics[0]->descriptionText->GetText(), "caption 00");
  topics[0]->PreviousImage();
  help->changePage();
  EXPECT_EQ(Counter(), "(1/5)");
  // Two steps more than the five pages allow: the fourth reaches index 4 and the others stay
  // there. The counter is one-based, so it reads (5/5) once refreshed.
  for (int i = 0; i < 6; ++i) topics[0]->NextImage();
  EXPECT_EQ(Counter(), "(1/5)") << "the page buttons leave the counter to changePage";
  help->changePage();
  EXPECT_EQ(Counter(), "(5/5)");
  EXPECT_EQ(topics[0]->frame->Picture(), "picture04");
  EXPECT_EQ(topics[0]->descriptionText->GetText(), "caption 04");
}

TEST_F(HelpScene, ChangingTopicSwapsTheTabsShowsTheTopicWhereItWasAndRefreshesTheCounter) {
  help->_OnButtonOpenPanel();
  app.Frame(0.1f);
  topics[0]->NextImage();
  topics[0]->NextImage();
  // No frame runs between changeHelp and the checks, so tabs, topic, picture and counter must all
  // be up to date when the call returns.
  help->changeHelp(topics[1]);
  EXPECT_EQ(Counter(), "(1/2)");
  EXPECT_FALSE(Shown(topics[0]->Object()));
  EXPECT_TRUE(Shown(topics[1]->Object()));
  EXPECT_EQ(topics[0]->myButton->Picture(), "tab_a");
  EXPECT_EQ(topics[1]->myButton->Picture(), "tab_b_on");
  EXPECT_EQ(topics[1]->frame->Picture(), "picture10");
  help->changeHelp(topics[0]);
  // The two steps taken before the switch left topic 0 at index 2, and that place survived the
  // visit to topic 1.
  EXPECT_EQ(Counter(), "(3/5)");
  EXPECT_EQ(topics[0]->myButton->Picture(), "tab_a_on");
  EXPECT_EQ(topics[1]->myButton->Picture(), "tab_b");
}

TEST_F(HelpScene, OnlyTheFirstCloseRevealsTheFirstInfectedCitiesAndKeepsTheBoardBlocked) {
  // Two steps reach the last page and the third opens the help, the way a player first gets there.
  for (int i = 0; i < 3; ++i) tutorial->NextTutorial();
  app.Frame(0.1f);
  ASSERT_TRUE(Shown(help->Object()));
  help->_OnButtonClosePanel();
  EXPECT_FALSE(Shown(help->Object()));
  EXPECT_TRUE(Shown(*infected));
  // The board stays blocked because one panel gives way to another.
  EXPECT_TRUE(gd->isPanelOpen);

  infected->SetActive(false);  // the infection setup lights the cities up
  gd->isPanelOpen = false;
  // Two rounds, so that a reveal on every second close would also be caught.
  for (int i = 0; i < 2; ++i) {
    help->_OnButtonOpenPanel();
    EXPECT_TRUE(gd->isPanelOpen);
    help->_OnButtonClosePanel();
    EXPECT_FALSE(gd->isPanelOpen);
    EXPECT_FALSE(Shown(*infected));
  }
}

TEST(HelpPagesTest, ALoneViewerPagesWithinItsPictures) {
  platform::App app{1};
  SceneObject& object = app.GetScene().CreateObject("Viewer");
  auto& viewer = object.AddComponent<HelpHandler>();
  viewer.AllImagehelp = {"a", "b"};
  viewer.allDescription = {"A", "B"};
  viewer.frame = &object.AddComponent<platform::Image>();
  viewer.descriptionText = &object.AddComponent<platform::Text>();
  // This frame starts the viewer, which puts up the first picture without a page step.
  app.Frame(0.1f);
  EXPECT_EQ(viewer.frame->Picture(), "a");
  // Each direction is tried twice: the first step moves and the second meets the end, giving b, b,
  // a, a. Only the first entry names std::tuple; the type of the others is taken from it.
  for (auto [step, picture, caption] : {std::tuple{+1, "b", "B"}, {+1, "b", "B"}, {-1, "a", "A"}, {-1, "a", "A"}}) {
    step > 0 ? viewer.NextImage() : viewer.PreviousImage();
    EXPECT_EQ(viewer.frame->Picture(), picture);
    EXPECT_EQ(viewer.descriptionText->GetText(), caption);
  }
}

TEST(ItemToggleTest, TheFlagSaysWhetherAnyToggleIsOnAndAnEmptyGroupKeepsIt) {
  struct Case {
    std::vector<bool> toggles;
    bool before, after;
  };
  // For groups with toggles, `before` is the opposite of `after`, so the check passes only if the
  // call writes the flag. The two empty groups start from both values and must keep them.
  const std::vector<Case> cases{
      {{false, true, false}, false, true}, {{false, false, false}, true, false}, {{true}, false, true},
      {{false, false, true}, false, true}, {{}, true, true},                     {{}, false, false},
  };
  for (const auto& c : cases) {
    platform::App app{1};
    SceneObject& object = app.GetScene().CreateObject("Items");
    auto& items = object.AddComponent<ItemToggle>();
    for (bool on : c.toggles) {
      auto& toggle = app.GetScene().CreateObject("Toggle", &object).AddComponent<platform::Toggle>();
      toggle.SetIsOnWithoutNotify(on);
      items.AllToggle.push_back(&toggle);
    }
    // Set after the toggles are in place, so the call below starts from this value whatever the
    // setup did.
    items.oneToggleActive = c.before;
    items._OnCheckOneToggleActive();
    EXPECT_EQ(items.oneToggleActive, c.after) << c.toggles.size() << " toggles";
  }
}

TEST(GameSettingControllerTest, LeavesFullScreenForA1280By720WindowAndSwitchesScenes) {
  platform::App app{1};
  int loaded = -1;
  app.GetSceneManager().Register(3, [&loaded](platform::App&) { loaded = 3; });
  // Begins in full screen, so the check after the first frame shows that the component left it.
  app.GetWindow().SetActualMode(platform::WindowMode::FullScreen);
  auto& settings = app.GetScene().CreateObject("Settings").AddComponent<GameSettingController>();
  app.Frame(0.1f);
  EXPECT_FALSE(app.GetWindow().IsFullScreen());
  EXPECT_EQ(app.GetWindow().RequestedWidth(), 1280);
  EXPECT_EQ(app.GetWindow().RequestedHeight(), 720);
  settings._OnClickChangeScene(3);
  EXPECT_EQ(loaded, 3);
  // Takes the scene anew and adds a fresh component, since the scene change above may have taken
  // the first one with it.
  auto& again = app.GetScene().CreateObject("Settings").AddComponent<GameSettingController>();
  // Nothing is registered under 42, so the request must end in a log line and not in an exception.
  again._OnClickChangeScene(42);
  EXPECT_EQ(app.GetLog().Lines().back(), "GameSettingController: no scene with index 42");
}

// Marks a component only the local pawn should keep.
class LocalOnly : public platform::Cloneable<LocalOnly> {};

// Both peers spawn a pawn and both then look at both pawns, which gives four checks. On Ana's peer
// her own pawn has LocalOnly and Budi's does not; on Budi's it is the other way round.
TEST(ComponentsToDisableTest, OtherPlayersPawnsLoseTheListedComponentsAndTheOwnPawnKeepsThem) {
  harness::RoomHarness harness([](platform::App& app) {
    app.GetSceneManager().Register(0, [](platform::App&) {});
    app.GetPrefabs().Register("Prefabs/Pawn", [](SceneObject& root) {
      root.AddComponent<net::NetIdentity>();
      auto& local = root.AddComponent<LocalOnly>();
      // The list names the very component added above, so it is the one removed from pawns that
      // belong to others.
      root.AddComponent<ComponentsToDisable>(std::vector<platform::Component*>{&local});
    });
    app.LoadScene(0);
  });
  harness::Peer& ana = harness.AddPeer("Ana");
  harness::Peer& budi = harness.AddPeer("Budi");
  ASSERT_TRUE(harness.CreateRoom(ana, "R"));
  ASSERT_TRUE(harness.Join(budi, "R"));
  ASSERT_NE(ana.Room().Instantiate("Prefabs/Pawn", 0, 0, 0), nullptr);
  ASSERT_NE(budi.Room().Instantiate("Prefabs/Pawn", 0, 0, 0), nullptr);
  // Lets each spawn reach the other peer and run through frames there before the pawns are
  // counted.
  harness.Settle();
  for (harness::Peer* peer : {&ana, &budi}) {
    // Inactive objects are included, so a pawn that is merely hidden still counts towards the two.
    const auto pawns = peer->App().GetScene().FindObjectsOfType<net::NetIdentity>(platform::FindInactive::Include);
    ASSERT_EQ(pawns.size(), 2u) << peer->Name();
    for (const net::NetIdentity* pawn : pawns) {
      EXPECT_EQ(pawn->GetComponent<LocalOnly>() != nullptr, pawn->IsMine())
          << peer->Name() << " pawn of actor " << pawn->Creator();
    }
  }
}

TEST(HelpConfigTest, TheBuiltInPagesLoadAndShowTheGamesOwnPictures) {
  const auto help = scenes::HelpConfig::Embedded();
  ASSERT_TRUE(help) << help.error;
  // Lower bounds, so adding pages or topics does not break the test.
  EXPECT_GE(help.value->tutorial.size(), 3u);
  EXPECT_GE(help.value->topics.size(), 2u);
  auto picture = [](const std::string& name) {
    // Config names carry neither folder nor extension: "map" stands for data/pictures/map.svg. The
    // check reads the source tree, which must be there when the test runs.
    return std::filesystem::exists(std::string(WABAH_SOURCE_DIR) + "/data/pictures/" + name + ".svg");
  };
  for (const auto& page : help.value->tutorial) EXPECT_TRUE(picture(page.picture)) << page.picture;
  for (const auto& topic : help.value->topics) {
    EXPECT_TRUE(picture(topic.tab) && picture(topic.tabSelected)) << topic.name;
    for (const auto& page : topic.pages) {
      EXPECT_TRUE(picture(page.picture)) << page.picture;
      EXPECT_FALSE(page.caption.empty()) << topic.name;
    }
  }
}

TEST(HelpConfigTest, ABrokenFileIsRefusedNamingTheEntry) {
  const std::string page = R"({"picture": "map", "caption": "x"})";
  // A valid fragment without outer braces, to be spliced into the cases whose fault lies
  // elsewhere.
  const std::string tutorial = R"("tutorial": [{"title": "t", "text": "x", "picture": "map"}])";
  struct Case {
    std::string text, error;
  };
  // Each text has one fault: no topics, no tutorial pages, a topic without pages, a page without a
  // caption, and an unknown key. Indices in the expected messages count from 0.
  const std::vector<Case> cases{
      {"{" + tutorial + R"(, "topics": []})", "topics: must hold at least one topic"},
      {R"({"tutorial": [], "topics": [{"name": "a", "tab": "", "tabSelected": "", "pages": [)" + page + "]}]}",
       "tutorial: must hold at least one page"},
      {"{" + tutorial + R"(, "topics": [{"name": "a", "tab": "", "tabSelected": "", "pages": []}]})",
       "topics[0].pages: must hold at least one page"},
      {"{" + tutorial + R"(, "topics": [{"name": "a", "tab": "", "tabSelected": "", "pages": [{"picture": "map"}]}]})",
       "topics[0].pages[0].caption"},
      {"{" + tutorial + R"(, "topics": [{"name": "a", "tab": "", "tabSelected": "", "pages": [)" + page +
           R"(], "colour": 1}]})",
       "topics[0]"},
  };
  for (const auto& c : cases) {
    const auto parsed = scenes::HelpConfig::Parse(c.text);
    EXPECT_FALSE(parsed) << c.text;
    // Only a part of the message has to match; for the unknown key the test asks just that the
    // topic is named.
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

TEST(GameSceneHelpTest, PlayersGameSceneOpensWithTheTutorialOverABlockedBoardAndTheHelpBehindIt) {
  auto game = scenes::GameSceneConfig::Embedded();
  auto help = scenes::HelpConfig::Embedded();
  ASSERT_TRUE(game && help);
  // The round without help is the control: the same scene must open with a free board and no
  // tutorial page.
  for (const bool withHelp : {false, true}) {
    platform::App app{2};
    scenes::GameSceneBuilder builder(*game.value);
    if (withHelp) builder.WithHelp(*help.value);
    builder.Register(app, 1);
    app.LoadScene(1);
    app.Frame(0.1f);
    auto* gd = app.GetScene().FindObjectOfType<input::GestureDetector>();
    ASSERT_NE(gd, nullptr);
    EXPECT_EQ(gd->isPanelOpen, withHelp);
    EXPECT_EQ(app.GetScene().Find("TutorialPage0") != nullptr, withHelp);
    // Find returns null for a closed panel, so here and below it serves as the visibility check.
    EXPECT_EQ(app.GetScene().Find("HelpPanel"), nullptr);
    if (!withHelp) continue;
    auto* tutorial = app.GetScene().FindObjectOfType<TutorialController>();
    ASSERT_NE(tutorial, nullptr);
    // One click per page: with three pages, two clicks reach the last one and the third closes the
    // tutorial.
    for (size_t i = 0; i < help.value->tutorial.size(); ++i) {
      app.GetScene().Find("TutorialNextButton")->GetComponent<platform::Button>()->Click();
    }
    app.Frame(0.1f);
    EXPECT_FALSE(gd->isPanelOpen);
    ASSERT_NE(app.GetScene().Find("HelpPanel"), nullptr);
    // The frame above let the newly shown panel start and write its counter.
    EXPECT_EQ(app.GetScene().Find("HelpPageText")->GetComponent<platform::Text>()->GetText(),
              "(1/" + std::to_string(help.value->topics[0].pages.size()) + ")");
    // Tabs count from 0, so this is the second topic.
    app.GetScene().Find("HelpTab1")->GetComponent<platform::Button>()->Click();
    app.GetScene().Find("HelpNextButton")->GetComponent<platform::Button>()->Click();
    // The Next button must update page and counter in one click, whereas in the fixture tests
    // changePage is called separately. The second topic needs at least two pages for this and for
    // the caption read below.
    EXPECT_EQ(app.GetScene().Find("HelpPageText")->GetComponent<platform::Text>()->GetText(),
              "(2/" + std::to_string(help.value->topics[1].pages.size()) + ")");
    EXPECT_EQ(app.GetScene().Find("HelpCaption")->GetComponent<platform::Text>()->GetText(),
              help.value->topics[1].pages[1].caption);
    app.GetScene().Find("HelpCloseButton")->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(app.GetScene().Find("HelpPanel"), nullptr);
    // The first close shows the decks' first infected cities, whose own close frees the board.
    ASSERT_NE(app.GetScene().Find("InfectedCityPanel"), nullptr);
    // The board goes from one panel to the next without being freed between them.
    EXPECT_TRUE(gd->isPanelOpen);
    app.GetScene().Find("InfectedCityCloseButton")->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(app.GetScene().Find("InfectedCityPanel"), nullptr);
    EXPECT_FALSE(gd->isPanelOpen);
    // Later, from the menu drawer: open blocks the board, close frees it and shows nothing else.
    app.GetScene().Find("MapDrawerButton")->GetComponent<platform::Button>()->Click();
    app.GetScene().Find("OpenHelpButton")->GetComponent<platform::Button>()->Click();
    EXPECT_NE(app.GetScene().Find("HelpPanel"), nullptr);
    EXPECT_TRUE(gd->isPanelOpen);
    app.GetScene().Find("HelpCloseButton")->GetComponent<platform::Button>()->Click();
    EXPECT_FALSE(gd->isPanelOpen);
    EXPECT_EQ(app.GetScene().Find("InfectedCityPanel"), nullptr);
  }
}

}  // namespace
}  // namespace wabah::help
