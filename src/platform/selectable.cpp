#include "platform/selectable.h"

namespace wabah::platform {

void Selectable::SetInteractable(bool interactable) {
  // Setting the same value again does not count as a visible change.
  if (interactable == interactable_) return;
  interactable_ = interactable;
  MarkChanged();
}

}  // namespace wabah::platform
