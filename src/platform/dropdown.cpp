/*
 * Keeps a list of option texts and a chosen index; both setters go through Assign, which clamps
 * and reports whether the index changed, so that SetValue can notify on real changes alone.
 */
#include "platform/dropdown.h"

#include <algorithm>

namespace wabah::platform {

void Dropdown::AddOptions(const std::vector<std::string>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  MarkChanged();
}

void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  MarkChanged();
}

bool Dropdown::Assign(int value) {
  // Without options size minus one is -1; max raises it to 0, as clamp needs an upper bound not
  // below the lower one.
  int last = std::max(0, static_cast<int>(options_.size()) - 1);
  value = std::clamp(value, 0, last);
  if (value == value_) return false;
  value_ = value;
  MarkChanged();
  return true;
}

void Dropdown::SetValue(int value) {
  if (Assign(value)) onValueChanged_.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int value) { Assign(value); }

std::string Dropdown::CaptionText() const {
  return options_.empty() ? std::string() : options_[static_cast<size_t>(value_)];
}

}  // namespace wabah::platform
