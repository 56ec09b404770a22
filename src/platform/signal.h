#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wabah::platform {

// A list of listeners called in the order they were added. A listener may add or remove listeners
// while the signal runs: one added then waits for the next invoke, one removed is not called any
// more, even later in the same invoke (components unbind in OnDisable / OnDestroy, and must not
// be reached after that).
// Copying a signal copies its listeners: a copied interface element keeps the bindings the scene
// builder gave its original.
template <class... Args>
class Signal {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = uint64_t;

  Signal() = default;
  Signal(const Signal& other) : nextId_(other.nextId_) {
    for (auto& entry : other.entries_) entries_.push_back(std::make_shared<Entry>(*entry));
  }
  Signal& operator=(const Signal& other) {
    if (this != &other) *this = Signal(other);
    return *this;
  }
  Signal(Signal&&) noexcept = default;
  Signal& operator=(Signal&&) noexcept = default;

  ListenerId AddListener(Listener listener) {
    ListenerId id = nextId_++;
    entries_.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), true}));
    return id;
  }

  bool RemoveListener(ListenerId id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->live = false;
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  void RemoveAllListeners() {
    for (auto& entry : entries_) entry->live = false;
    entries_.clear();
  }
  size_t ListenerCount() const { return entries_.size(); }

  void Invoke(Args... args) const {
    auto snapshot = entries_;
    for (auto& entry : snapshot) {
      if (entry->live) entry->listener(args...);
    }
  }

 private:
  struct Entry {
    ListenerId id;
    Listener listener;
    bool live;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  ListenerId nextId_ = 1;
};

}  // namespace wabah::platform
