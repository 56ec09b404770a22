#pragma once

#include "platform/component.h"
#include "platform/weak_ref.h"

namespace wabah::rooms {

// A reference to a component that reads as null once the component is gone. The room controller
// outlives the menu scene whose panels and texts it points at.
template <class T>
class ComponentRef {
 public:
  ComponentRef() = default;
  ComponentRef(T* target) : ref_(target ? target->Ref() : platform::WeakRef<platform::Component>()) {}

  T* Get() const { return static_cast<T*>(ref_.Get()); }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }

 private:
  platform::WeakRef<platform::Component> ref_;
};

}  // namespace wabah::rooms
