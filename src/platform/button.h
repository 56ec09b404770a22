#pragma once

#include "platform/component.h"
#include "platform/selectable.h"
#include "platform/signal.h"

namespace wabah::platform {

// A push control. Scene builders bind operations to its click listeners.
class Button : public Cloneable<Button, Selectable> {
 public:
  Signal<>& OnClick() { return onClick_; }
  // The player pressed it: runs the listeners if the button accepts input; returns whether it did.
  bool Click();

 private:
  Signal<> onClick_;
};

}  // namespace wabah::platform
