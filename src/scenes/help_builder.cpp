/*
 * Creates the help panel and the tutorial as scene objects and wires their buttons to the help
 * controllers. The objects are built from the config in list order, and the position in a list
 * ties a topic, its tab and its pictures together. After the build, control runs from a button's
 * click through a small callback into AllHelpController or TutorialController. The callbacks hold
 * references to components, so these must stay alive and in place for as long as the buttons can
 * be clicked.
 */
#include "scenes/help_builder.h"

#include <functional>

#include "help/all_help_controller.h"
#include "help/help_pages.h"
#include "help/tutorial_controller.h"
#include "platform/button.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"

namespace wabah::scenes {
namespace {

using platform::SceneObject;

SceneObject& Child(SceneObject& parent, const std::string& name) {
  return parent.GetScene().CreateObject(name, &parent);
}

void Label(SceneObject& parent, const std::string& name, std::string text) {
  Child(parent, name).AddComponent<platform::Text>(std::move(text));
}

// The caption is a child object with its own Text, so the button's object stays free for other
// components. The returned button lets the caller reach that object, as the help tabs do to add
// their picture.
platform::Button& Control(SceneObject& parent, const std::string& name, std::string caption,
                          std::function<void()> onClick) {
  SceneObject& object = Child(parent, name);
  auto& button = object.AddComponent<platform::Button>();
  button.OnClick().AddListener(std::move(onClick));
  Label(object, "Caption", std::move(caption));
  return button;
}

}  // namespace

void BuildHelp(platform::Scene& scene, const HelpConfig& config, input::GestureDetector* gd,
               SceneObject* openerParent) {
  // ---- the help panel ----
  SceneObject& panel = scene.CreateObject("HelpPanel");
  auto& help = panel.AddComponent<help::AllHelpController>();
  help.gd = gd;
  Label(panel, "HelpTitle", "Bantuan");
  SceneObject& tabs = Child(panel, "HelpTabs");
  std::vector<help::HelpController*> topics;
  for (size_t t = 0; t < config.topics.size(); ++t) {
    const HelpConfig::Topic& source = config.topics[t];
    // normalButton, selectedButton and helpIdx share the index t: topic 2 has its two tab pictures
    // at position 2 of both lists. Skipping a topic in one of them would shift the pictures of
    // those after it.
    help.normalButton.push_back(source.tab);
    help.selectedButton.push_back(source.tabSelected);
    SceneObject& topicObject = Child(panel, "HelpTopic" + std::to_string(t));
    auto& topic = topicObject.AddComponent<help::HelpController>();
    topic.helpIdx = static_cast<int>(t);
    for (const HelpConfig::Page& page : source.pages) {
      topic.AllImagehelp.push_back(page.picture);
      topic.allDescription.push_back(page.caption);
    }
    topic.frame = &Child(topicObject, "HelpFrame").AddComponent<platform::Image>();
    topic.descriptionText = &Child(topicObject, "HelpCaption").AddComponent<platform::Text>();
    // Topic 0 starts as the shown one. This test, the tab picture chosen below and currentHelp
    // after the loop must agree on that, or the panel opens with the wrong tab marked.
    topicObject.SetActive(t == 0);
    topics.push_back(&topic);

    auto& tab = Control(tabs, "HelpTab" + std::to_string(t), source.name, [&help, &topic] { help.changeHelp(&topic); });
    topic.myButton = &tab.Object().AddComponent<platform::Image>(t == 0 ? source.tabSelected : source.tab);
  }
  help.currentHelp = topics.empty() ? nullptr : topics.front();
  help.textPage = &Child(panel, "HelpPageText").AddComponent<platform::Text>();
  // Makes a click handler from a paging method. The topic is looked up at click time, so the same
  // two buttons serve whichever topic is current; changePage then runs after the step, once the
  // topic has moved.
  auto page = [&help](void (help::HelpPages::*step)()) {
    return [&help, step] {
      if (!help.currentHelp) return;
      (help.currentHelp->*step)();
      help.changePage();
    };
  };
  Control(panel, "HelpPrevButton", "Sebelumnya", page(&help::HelpPages::PreviousImage));
  Control(panel, "HelpNextButton", "Berikutnya", page(&help::HelpPages::NextImage));
  Control(panel, "HelpCloseButton", "Tutup", [&help] { help._OnButtonClosePanel(); });
  // Hidden until the opener button asks for it; the tutorial also gets a pointer to this panel.
  panel.SetActive(false);
  // The decks' panel of the first infected cities, when this scene has one.
  scene.ForEachObject(platform::FindInactive::Include, [&help](SceneObject& object) {
    // Returning true goes on to the next object, false ends the search at the first match. The
    // search runs once, during the build, and includes inactive objects, so the panel may be
    // hidden but must already exist.
    if (object.Name() != "InfectedCityPanel") return true;
    help.kotaInfeksi = &object;
    return false;
  });
  if (openerParent) Control(*openerParent, "OpenHelpButton", "Bantuan", [&help] { help._OnButtonOpenPanel(); });

  // ---- the tutorial, over everything at the start ----
  SceneObject& tutorialObject = scene.CreateObject("Tutorial");
  auto& tutorial = tutorialObject.AddComponent<help::TutorialController>();
  tutorial.gd = gd;
  tutorial.helpPanel = &panel;
  for (size_t p = 0; p < config.tutorial.size(); ++p) {
    const HelpConfig::TutorialPage& source = config.tutorial[p];
    SceneObject& pageObject = Child(tutorialObject, "TutorialPage" + std::to_string(p));
    Child(pageObject, "TutorialPicture").AddComponent<platform::Image>(source.picture);
    Label(pageObject, "TutorialTitle", source.title);
    Label(pageObject, "TutorialText", source.text);
    // Each page's counter text is fixed here, from its zero-based index and the number of pages,
    // and is not updated when the player turns pages.
    Label(pageObject, "TutorialCounter", help::AllHelpController::PageCounter(static_cast<int>(p),
                                                                               static_cast<int>(config.tutorial.size())));
    // Only page 0 starts visible. The list below keeps the pages in config order.
    pageObject.SetActive(p == 0);
    tutorial.tutorial.push_back(&pageObject);
  }
  Control(tutorialObject, "TutorialPrevButton", "Sebelumnya", [&tutorial] { tutorial.PrevTutorial(); });
  Control(tutorialObject, "TutorialNextButton", "Lanjut", [&tutorial] { tutorial.NextTutorial(); });
}

}  // namespace wabah::scenes
