/*
 * Counts a visible change on the component and, when attached, its scene.
 */
#include "platform/visual_component.h"

#include "platform/scene.h"

namespace wabah::platform {

void VisualComponent::MarkChanged() {
  ++revision_;
  if (IsAttached()) GetScene().MarkChanged();
}

}  // namespace wabah::platform
