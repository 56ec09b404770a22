/*
 * Runs the help panel: one topic is current, and changing it swaps the visible object, the tab
 * pictures and the page counter together. Opening and closing also set the gesture detector's flag
 * that blocks the board.
 */
#include "help/all_help_controller.h"

#include "help/help_pages.h"
#include "input/gesture_detector.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/text.h"

namespace wabah::help {

// The index counts from 0 and the counter from 1: index 1 of 5 pages gives "(2/5)".
std::string AllHelpController::PageCounter(int index, int count) {
  return "(" + std::to_string(index + 1) + "/" + std::to_string(count) + ")";
}

void AllHelpController::Start() {
  if (!gd) gd = FindObjectOfType<input::GestureDetector>(platform::FindInactive::Include);
  if (!gd) WriteLog("Help panel: no gesture detector; the board is not blocked while it is open");
  firstTime = true;
  if (currentHelp) currentHelp->changeHelp();
  changePage();
}

void AllHelpController::changePage() {
  if (textPage && currentHelp) textPage->SetText(PageCounter(currentHelp->idx, currentHelp->PageCount()));
}

void AllHelpController::_OnButtonOpenPanel() {
  Object().SetActive(true);
  if (gd) gd->isPanelOpen = true;
}

void AllHelpController::_OnButtonClosePanel() {
  Object().SetActive(false);
  if (gd) gd->isPanelOpen = false;
  // Later closes end here with the board free; only the first goes on to the city panel, which
  // blocks it again.
  if (!firstTime) return;
  firstTime = false;
  if (!kotaInfeksi) {
    WriteLog("Help panel: no panel of the first infected cities to show");
    return;
  }
  kotaInfeksi->SetActive(true);
  // The infection setup unblocks the board when it lights the first infected cities up.
  if (gd) gd->isPanelOpen = true;
}

void AllHelpController::SetTab(HelpController& topic, const std::vector<std::string>& pictures) {
  if (!topic.myButton || topic.helpIdx < 0 || static_cast<size_t>(topic.helpIdx) >= pictures.size()) return;
  topic.myButton->SetPicture(pictures[static_cast<size_t>(topic.helpIdx)]);
}

void AllHelpController::changeHelp(HelpController* change) {
  if (!change) return;
  // The old topic is put away before the new one is shown, so choosing the current topic again
  // still ends with it visible and its tab selected.
  if (currentHelp) {
    currentHelp->Object().SetActive(false);
    SetTab(*currentHelp, normalButton);
  }
  currentHelp = change;
  SetTab(*change, selectedButton);
  change->Object().SetActive(true);
  change->changeHelp();
  changePage();
}

}  // namespace wabah::help
