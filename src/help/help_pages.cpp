#include "help/help_pages.h"

#include "platform/image.h"
#include "platform/text.h"

namespace wabah::help {

void HelpPages::changeHelp() {
  if (idx < 0 || idx >= PageCount()) return;
  if (frame) frame->SetPicture(AllImagehelp[static_cast<size_t>(idx)]);
  // The scene gives every picture its caption; a missing one shows nothing rather than failing.
  if (descriptionText) {
    descriptionText->SetText(static_cast<size_t>(idx) < allDescription.size() ? allDescription[static_cast<size_t>(idx)]
                                                                              : std::string());
  }
}

void HelpPages::NextImage() {
  if (idx >= PageCount() - 1) return;
  ++idx;
  changeHelp();
}

void HelpPages::PreviousImage() {
  if (idx <= 0) return;
  --idx;
  changeHelp();
}

}  // namespace wabah::help
