#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/selectable.h"
#include "platform/signal.h"

namespace wabah::platform {

// A choice among texts; the value is the index of the chosen option.
class Dropdown : public Cloneable<Dropdown, Selectable> {
 public:
  const std::vector<std::string>& Options() const { return options_; }
  void AddOptions(const std::vector<std::string>& options);
  // Removes every option; the value becomes 0 without notifying.
  void ClearOptions();
  int Value() const { return value_; }
  // Clamped to an existing option; the change listeners run when the value changes.
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  // The text of the chosen option, empty without options.
  std::string CaptionText() const;
  Signal<int>& OnValueChanged() { return onValueChanged_; }

 private:
  bool Assign(int value);

  std::vector<std::string> options_;
  int value_ = 0;
  Signal<int> onValueChanged_;
};

}  // namespace wabah::platform
