#pragma once

#include "platform/component.h"
#include "platform/selectable.h"
#include "platform/signal.h"

namespace wabah::platform {

// A value between a minimum and a maximum (0..1 unless set otherwise), e.g. a volume.
class Slider : public Cloneable<Slider, Selectable> {
 public:
  float Value() const { return value_; }
  // Clamped into [min, max]; the change listeners run when the value changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  // Re-clamps the value, notifying if that changes it.
  void SetRange(float min, float max);
  Signal<float>& OnValueChanged() { return onValueChanged_; }

 private:
  bool Assign(float value);

  float value_ = 0;
  float min_ = 0;
  float max_ = 1;
  Signal<float> onValueChanged_;
};

}  // namespace wabah::platform
