#pragma once

#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "platform/component.h"

namespace wabah::platform {

// The game's "static references" (RoomController.room, GameManager.instance, ...), one per
// component type, held per App so that several peers can share one process. An entry clears itself
// when its component is destroyed, so a reader never reaches a dead controller.
class StaticRegistry {
 public:
  // Null clears the entry.
  template <class T>
  void Set(T* instance) {
    static_assert(std::is_base_of_v<Component, T>, "static references name components");
    if (instance) {
      entries_[typeid(T)] = static_cast<Component*>(instance);
    } else {
      entries_.erase(typeid(T));
    }
  }

  template <class T>
  T* Get() const {
    static_assert(std::is_base_of_v<Component, T>, "static references name components");
    auto it = entries_.find(typeid(T));
    return it == entries_.end() ? nullptr : static_cast<T*>(it->second);
  }

  template <class T>
  void Clear() {
    Set<T>(static_cast<T*>(nullptr));
  }

  // Drops every entry naming `component`. The scene calls this as the component is destroyed.
  void Forget(const Component& component);

 private:
  std::unordered_map<std::type_index, Component*> entries_;
};

}  // namespace wabah::platform
