#pragma once

#include "scenes/help_config.h"

namespace wabah::input {
class GestureDetector;
}  // namespace wabah::input

namespace wabah::platform {
class Scene;
class SceneObject;
}  // namespace wabah::platform

namespace wabah::scenes {

// Builds the game scene's tutorial and help panel, and a control in `openerParent` (the menu
// drawer) that opens the help panel. The help panel's first close reveals the object named
// "InfectedCityPanel" when the scene has one. Object names:
//
//   Tutorial                  TutorialController, over the board at the start
//     TutorialPage0 …         one page each: TutorialPicture, TutorialTitle, TutorialText,
//                             TutorialCounter "(2/5)"
//     TutorialPrevButton, TutorialNextButton
//   HelpPanel                 AllHelpController
//     HelpTitle
//     HelpTabs
//       HelpTab0 …            a topic's tab (its picture shows whether it is selected)
//     HelpTopic0 …            HelpController: HelpFrame (picture), HelpCaption
//     HelpPageText            the counter "(2/5)"
//     HelpPrevButton, HelpNextButton, HelpCloseButton
void BuildHelp(platform::Scene& scene, const HelpConfig& config, input::GestureDetector* gd,
               platform::SceneObject* openerParent);

}  // namespace wabah::scenes
