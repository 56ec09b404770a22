/*
 * Steps through the tutorial's pages, keeping only the one at idx shown, and blocks the board at
 * start. Going on from the last page hides this object and shows the help panel.
 */
#include "help/tutorial_controller.h"

#include "input/gesture_detector.h"
#include "platform/scene.h"
#include "platform/scene_object.h"

namespace wabah::help {

void TutorialController::Start() {
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
  if (gd) {
    gd->isPanelOpen = true;
  } else {
    WriteLog("Tutorial: no gesture detector; the board is not blocked");
  }
  for (int page = 0; page < static_cast<int>(tutorial.size()); ++page) ShowPage(page, page == idx);
}

void TutorialController::ShowPage(int page, bool shown) {
  if (page >= 0 && page < static_cast<int>(tutorial.size()) && tutorial[static_cast<size_t>(page)]) {
    tutorial[static_cast<size_t>(page)]->SetActive(shown);
  }
}

void TutorialController::NextTutorial() {
  // The size becomes an int before 1 is taken off, so an empty list gives -1 and leads straight to
  // the help panel instead of wrapping to a huge number.
  if (idx < static_cast<int>(tutorial.size()) - 1) {
    ShowPage(idx, false);
    ++idx;
    ShowPage(idx, true);
    return;
  }
  ShowHelp();
  if (gd) gd->isPanelOpen = false;
}

void TutorialController::PrevTutorial() {
  if (idx <= 0) return;
  ShowPage(idx, false);
  --idx;
  ShowPage(idx, true);
}

void TutorialController::ShowHelp() {
  if (helpPanel) helpPanel->SetActive(true);
  Object().SetActive(false);
}

}  // namespace wabah::help
