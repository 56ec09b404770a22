#pragma once

#include <memory>

namespace wabah::platform {

// A reference to a scene object or component that reads as null once its target is destroyed.
// Components keep these where a target may go away between frames (a hovered city, a pending
// request's caller); a plain pointer is fine for targets that live as long as the scene.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* target, std::weak_ptr<const void> life) : target_(target), life_(std::move(life)) {}

  T* Get() const { return life_.expired() ? nullptr : target_; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }

  // Two references are equal when they name the same live target (or are both null).
  friend bool operator==(const WeakRef& a, const WeakRef& b) { return a.Get() == b.Get(); }

 private:
  T* target_ = nullptr;
  std::weak_ptr<const void> life_;
};

}  // namespace wabah::platform
