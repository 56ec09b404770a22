/*
 * Keeps one camera view in view_ and puts it back once.
 */
#include "board/view_memory.h"

#include "platform/camera.h"
#include "platform/scene_object.h"

namespace wabah::board {

void ViewMemory::Remember(const platform::Camera& camera, bool panelOpen) {
  if (panelOpen && view_) return;
  view_ = View{camera.OrthographicSize(), camera.Position()};
}

void ViewMemory::Return(platform::Camera* camera) {
  if (!view_) return;
  if (camera) {
    camera->SetOrthographicSize(view_->size);
    camera->SetPosition(view_->position);
  }
  // Forgotten even when camera is null, so the next Remember stores a fresh view.
  view_.reset();
}

}  // namespace wabah::board
