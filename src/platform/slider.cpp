/*
 * Clamps and stores a slider's value through one shared step, whose result decides whether
 * listeners run.
 */
#include "platform/slider.h"

#include <algorithm>

namespace wabah::platform {

bool Slider::Assign(float value) {
  value = std::clamp(value, min_, max_);
  if (value == value_) return false;
  value_ = value;
  MarkChanged();
  return true;
}

void Slider::SetValue(float value) {
  if (Assign(value)) onValueChanged_.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float value) { Assign(value); }

void Slider::SetRange(float min, float max) {
  min_ = min;
  // An inverted range collapses onto its minimum: (5, 2) becomes 5..5.
  max_ = std::max(min, max);
  MarkChanged();
  SetValue(value_);
}

}  // namespace wabah::platform
