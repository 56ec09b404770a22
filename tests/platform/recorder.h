#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"

namespace wabah::platform::testing {

// A component that writes "<label>.<Event>" into a shared journal for every lifecycle and pointer
// event, so a test compares the whole sequence. Optional hooks let a test act inside an event.
class Recorder : public Cloneable<Recorder> {
 public:
  Recorder(std::vector<std::string>& journal, std::string label)
      : journal_(&journal), label_(std::move(label)) {}

  std::function<void()> onAwake;
  std::function<void()> onStart;
  std::function<void(float)> onUpdate;
  std::function<void()> onDestroy;

  const std::string& Label() const { return label_; }
  void SetLabel(std::string label) { label_ = std::move(label); }

 protected:
  void Awake() override { Note("Awake", onAwake); }
  void OnEnable() override { Write("OnEnable"); }
  void Start() override { Note("Start", onStart); }
  void Update(float dt) override {
    Write("Update");
    if (onUpdate) onUpdate(dt);
  }
  void OnDisable() override { Write("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy", onDestroy); }
  void OnPress() override { Write("OnPress"); }
  void OnTap() override { Write("OnTap"); }
  void OnHover() override { Write("OnHover"); }
  void OnHoverExit() override { Write("OnHoverExit"); }

 private:
  void Write(const char* event) { journal_->push_back(label_ + "." + event); }
  void Note(const char* event, const std::function<void()>& hook) {
    Write(event);
    if (hook) hook();
  }

  std::vector<std::string>* journal_;
  std::string label_;
};

}  // namespace wabah::platform::testing
