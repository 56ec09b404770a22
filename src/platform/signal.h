#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace wabah::platform {

// A list of listeners called in the order they were added. Invoking walks a copy, so a listener
// may add or remove listeners (its own included) without disturbing the call in progress.
// Copying a signal copies its listeners: a copied interface element keeps the bindings the scene
// builder gave its original.
template <class... Args>
class Signal {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = uint64_t;

  ListenerId AddListener(Listener listener) {
    ListenerId id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }

  bool RemoveListener(ListenerId id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if (it->id == id) {
        listeners_.erase(it);
        return true;
      }
    }
    return false;
  }

  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    auto snapshot = listeners_;
    for (auto& entry : snapshot) entry.listener(args...);
  }

 private:
  struct Entry {
    ListenerId id;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace wabah::platform
