#pragma once

#include <cstddef>
#include <vector>

namespace wabah::players {

// Entry `index` of a per-player or per-role array, or null when the array has no such entry. Turn
// indices and role numbers reach these arrays from room-wide actions and from the scene
// configuration, so every read goes through here instead of trusting them.
template <class T>
const T* EntryAt(const std::vector<T>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(index)];
}

// The same for arrays of pointers, reading the pointer itself (null when missing or unset).
template <class T>
T* PointerAt(const std::vector<T*>& list, int index) {
  const auto* entry = EntryAt(list, index);
  return entry ? *entry : nullptr;
}

}  // namespace wabah::players
