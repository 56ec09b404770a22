#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/weak_ref.h"

namespace wabah::platform {
class Scene;
class SceneObject;
}  // namespace wabah::platform

namespace wabah::web {

// What the page reports about one of its interface elements.
enum class UiEventKind { Click, Input, Change, Focus, Blur };

// Mirrors the scene's interface elements into the page: every scene object that carries an
// interface element, or has a descendant that does, becomes one DOM element inside the one of its
// parent, in sibling order (a panel is a <div>, a Button a <button> holding its children, an
// InputField an <input>, a Dropdown a <select>, a Slider an <input type=range>, a Toggle a
// <button aria-pressed>). Each element carries data-name (the object's name) and a class per kind
// of component on the object; look and layout live in the page's CSS.
//
// The tree is walked only when the scene's change generation moved, and an element is written only
// when its object or one of the object's components changed since it was last written.
class DomRenderer {
 public:
  explicit DomRenderer(platform::Scene& scene) : scene_(scene) {}
  DomRenderer(const DomRenderer&) = delete;
  DomRenderer& operator=(const DomRenderer&) = delete;

  void Sync();
  // Hands a page event to the control of the object with `objectId`: a click presses a Button or
  // flips a Toggle, typing sets an InputField's text, a choice sets a Dropdown's value, a moved
  // slider its value, focus and blur start and end a field's edit. `text` carries typed text,
  // `number` a slider value or a chosen index.
  void HandleEvent(UiEventKind kind, uint64_t objectId, const std::string& text, double number);

  // Elements written since the page started, for tests of the "only where changed" rule.
  uint64_t ElementWrites() const { return elementWrites_; }

 private:
  enum class Kind { Panel, Text, Image, Button, Toggle, InputField, Dropdown, Slider };
  struct Node {
    Kind kind = Kind::Panel;
    platform::WeakRef<platform::SceneObject> object;
    uint64_t signature = 0;
    uint64_t parent = 0;
    uint64_t previous = 0;
    uint64_t seenInWalk = 0;
    std::vector<std::string> options;
    bool optionsWritten = false;
  };

  // Returns the id of the element made for `object`, 0 when neither it nor a descendant shows an
  // interface element.
  uint64_t Visit(platform::SceneObject& object);
  void Write(Node& node, platform::SceneObject& object, uint64_t id);
  void Place(uint64_t id, uint64_t parent, uint64_t previous);

  platform::Scene& scene_;
  std::unordered_map<uint64_t, Node> nodes_;
  uint64_t walk_ = 0;
  uint64_t seenGeneration_ = 0;
  bool walked_ = false;
  bool forceWalk_ = false;
  uint64_t elementWrites_ = 0;
};

}  // namespace wabah::web
