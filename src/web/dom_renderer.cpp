/*
 * Keeps the page's elements in step with the scene's interface objects and carries page events
 * back to the controls. Sync walks the tree when the scene's generation moved or an event asked
 * for it; Visit goes depth first, creates or replaces elements, has Write send what changed, and
 * returns an id that its caller hands to Place. Nodes the walk did not stamp are then removed.
 * HandleEvent runs the other way: it finds the object through nodes_, drives its control and marks
 * the node, so that the next Sync brings the element back in line with the control.
 */
#include "web/dom_renderer.h"

#include <emscripten/emscripten.h>

#include <limits>

#include "platform/button.h"
#include "platform/dropdown.h"
#include "platform/image.h"
#include "platform/input_field.h"
#include "platform/scene.h"
#include "platform/scene_object.h"
#include "platform/slider.h"
#include "platform/text.h"
#include "platform/toggle.h"

namespace wabah::web {

// Object ids travel to the page as numbers: exact up to 2^53, far beyond any scene's count.
EM_JS(void, JsUiCreate, (double id, const char* kind, const char* name, const char* classes), {
  Module.wabahWeb.uiCreate(id, UTF8ToString(kind), UTF8ToString(name), UTF8ToString(classes));
});
EM_JS(void, JsUiRemove, (double id), { Module.wabahWeb.uiRemove(id); });
EM_JS(void, JsUiPlace, (double id, double parent, double previous), {
  Module.wabahWeb.uiPlace(id, parent, previous);
});
EM_JS(void, JsUiSetBasics, (double id, const char* name, const char* classes, bool hidden, bool disabled), {
  Module.wabahWeb.uiSetBasics(id, UTF8ToString(name), UTF8ToString(classes), hidden, disabled);
});
EM_JS(void, JsUiSetLabel, (double id, const char* text, bool useColor, float r, float g, float b, float a), {
  Module.wabahWeb.uiSetLabel(id, UTF8ToString(text), useColor, r, g, b, a);
});
EM_JS(void, JsUiSetImage, (double id, const char* picture, bool useColor, float r, float g, float b, float a), {
  Module.wabahWeb.uiSetImage(id, UTF8ToString(picture), useColor, r, g, b, a);
});
EM_JS(void, JsUiSetInputField,
      (double id, const char* text, bool password, int limit, bool focused, const char* placeholder), {
  Module.wabahWeb.uiSetInputField(id, UTF8ToString(text), password, limit, focused, UTF8ToString(placeholder));
});
EM_JS(void, JsUiSetOptions, (double id, const char* joined, int count), {
  Module.wabahWeb.uiSetOptions(id, UTF8ToString(joined), count);
});
EM_JS(void, JsUiSetDropdownValue, (double id, int index), { Module.wabahWeb.uiSetDropdownValue(id, index); });
EM_JS(void, JsUiSetSlider, (double id, float min, float max, float value), {
  Module.wabahWeb.uiSetSlider(id, min, max, value);
});
EM_JS(void, JsUiSetToggle, (double id, bool on), { Module.wabahWeb.uiSetToggle(id, on); });

namespace {

using platform::Button;
using platform::Component;
using platform::Dropdown;
using platform::Image;
using platform::InputField;
using platform::SceneObject;
using platform::Selectable;
using platform::Slider;
using platform::Text;
using platform::Toggle;
using platform::VisualComponent;

// A parent value that no call to Place passes (0 stands for the top level), so a node holding it
// is sent to the page at its next Place.
constexpr uint64_t kUnplaced = std::numeric_limits<uint64_t>::max();

// Which interface elements one object carries.
struct Carried {
  Text* text = nullptr;
  Image* image = nullptr;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  InputField* inputField = nullptr;
  Dropdown* dropdown = nullptr;
  Slider* slider = nullptr;

  bool Any() const { return text || image || button || toggle || inputField || dropdown || slider; }
  // The control that decides whether the element is disabled, picked in the same order as the kind
  // in Visit; null when the object carries none.
  Selectable* Control() const {
    if (inputField) return inputField;
    if (dropdown) return dropdown;
    if (slider) return slider;
    if (toggle) return toggle;
    return button;
  }
};

// The first component of each type wins. The tests are independent, so a component that matches
// two of the types fills both fields.
Carried CarriedBy(const SceneObject& object) {
  Carried carried;
  for (Component* component : object.Components()) {
    if (!carried.text) carried.text = dynamic_cast<Text*>(component);
    if (!carried.image) carried.image = dynamic_cast<Image*>(component);
    if (!carried.button) carried.button = dynamic_cast<Button*>(component);
    if (!carried.toggle) carried.toggle = dynamic_cast<Toggle*>(component);
    if (!carried.inputField) carried.inputField = dynamic_cast<InputField*>(component);
    if (!carried.dropdown) carried.dropdown = dynamic_cast<Dropdown*>(component);
    if (!carried.slider) carried.slider = dynamic_cast<Slider*>(component);
  }
  return carried;
}

// A field shows its hint from a child named "Placeholder" that carries a Text.
const Text* PlaceholderOf(const SceneObject& field) {
  const SceneObject* child = field.FindChild("Placeholder");
  return child ? child->GetComponent<Text>() : nullptr;
}

// Changes whenever anything the element shows may have changed: revisions only grow, the
// component count catches an added component and the enabled bits a component switched off.
uint64_t SignatureOf(const SceneObject& object, const Carried& carried) {
  uint64_t revisions = 0;
  uint64_t enabledBits = 0;
  uint64_t count = 0;
  for (Component* component : object.Components()) {
    if (auto* visual = dynamic_cast<VisualComponent*>(component)) revisions += visual->Revision();
    // One bit per position: three components with the second switched off give binary 101. From
    // the 65th on, positions share bits with earlier ones.
    if (component->Enabled()) enabledBits |= uint64_t{1} << (count % 64);
    ++count;
  }
  // The placeholder's text sits on a child that Visit does not descend into, so its revision has
  // to count here for a new hint to reach the page.
  if (carried.inputField) {
    if (const Text* placeholder = PlaceholderOf(object)) revisions += placeholder->Revision();
  }
  uint64_t signature = object.Revision();
  for (uint64_t part : {count, revisions, enabledBits}) signature = signature * 0x100000001b3ull ^ part;
  // Never 0: 0 marks a node that must be written.
  return signature | 1;
}

}  // namespace

void DomRenderer::Sync() {
  uint64_t generation = scene_.ChangeGeneration();
  // walked_ lets the first walk through even if the scene's generation equals the initial
  // seenGeneration_.
  if (walked_ && generation == seenGeneration_ && !forceWalk_) return;
  walked_ = true;
  forceWalk_ = false;
  seenGeneration_ = generation;
  // A new number for each walk: nodes stamped with it in Visit are still wanted, the others are
  // stale.
  ++walk_;

  // 0 means no sibling before it. If roots 4 and 7 show something and one between them does not,
  // the calls are Place(4, 0, 0) and Place(7, 0, 4).
  uint64_t previous = 0;
  for (SceneObject* root : scene_.Roots()) {
    if (uint64_t id = Visit(*root)) {
      Place(id, 0, previous);
      previous = id;
    }
  }

  // Runs after the whole tree was visited, when each surviving node carries this walk's stamp.
  // erase returns the next iterator, so the loop advances by itself only over nodes it keeps.
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->second.seenInWalk == walk_) {
      ++it;
      continue;
    }
    JsUiRemove(static_cast<double>(it->first));
    it = nodes_.erase(it);
  }
}

uint64_t DomRenderer::Visit(SceneObject& object) {
  // Without a stamp from this walk, a destroyed object's node is removed at the end of Sync.
  if (object.IsDestroyed()) return 0;
  Carried carried = CarriedBy(object);
  // Fields, dropdowns and sliders are single page controls: their parts are not shown apart.
  bool leaf = carried.inputField || carried.dropdown || carried.slider;
  // Children go first because an object without interface elements of its own gets a panel only if
  // one of them has an element.
  std::vector<uint64_t> children;
  if (!leaf) {
    for (size_t i = 0; i < object.ChildCount(); ++i) {
      if (uint64_t child = Visit(object.Child(i))) children.push_back(child);
    }
  }
  if (!carried.Any() && children.empty()) return 0;

  // The first match decides, so a button that also carries a text and an image is a Button; the
  // text and image are still written to its element.
  Kind kind = carried.inputField ? Kind::InputField
              : carried.dropdown ? Kind::Dropdown
              : carried.slider   ? Kind::Slider
              : carried.toggle   ? Kind::Toggle
              : carried.button   ? Kind::Button
              : carried.text     ? Kind::Text
              : carried.image    ? Kind::Image
                                 : Kind::Panel;
  uint64_t id = object.Id();
  auto found = nodes_.find(id);
  if (found != nodes_.end() && found->second.kind != kind) {
    // The object became another kind of control: a new element, and its children move into it.
    JsUiRemove(static_cast<double>(id));
    nodes_.erase(found);
    found = nodes_.end();
  }
  if (found == nodes_.end()) {
    // Indexed by the value of Kind, so the names must stay in the order of that enum: Kind::Toggle
    // is 4 and picks toggle.
    static constexpr const char* kKindNames[] = {"panel",  "text",        "image",    "button",
                                                 "toggle", "input-field", "dropdown", "slider"};
    JsUiCreate(static_cast<double>(id), kKindNames[static_cast<int>(kind)], object.Name().c_str(), "");
    // After a replacement the children's recorded parent id still looks right although the old
    // element is gone. Unplacing them makes the Place calls below move them into the new one.
    for (auto& [otherId, other] : nodes_) {
      if (other.parent == id) other.parent = kUnplaced;
    }
    Node node;
    node.kind = kind;
    node.object = object.Ref();
    node.parent = kUnplaced;
    found = nodes_.emplace(id, std::move(node)).first;
  }
  Node& node = found->second;
  node.seenInWalk = walk_;
  uint64_t signature = SignatureOf(object, carried);
  // A new node holds 0, which SignatureOf does not return, so its first visit writes it in full.
  if (node.signature != signature) {
    node.signature = signature;
    Write(node, object, id);
  }

  // Placing waits until this element and those of its children exist, since the page is given the
  // ids of both.
  uint64_t previous = 0;
  for (uint64_t child : children) {
    Place(child, id, previous);
    previous = child;
  }
  return id;
}

// Sends a position only if it differs from the recorded one. When the middle one of siblings 5, 6
// and 8 goes, 5 keeps its place and 8 is sent again with 5 before it. The id must already be in
// nodes_.
void DomRenderer::Place(uint64_t id, uint64_t parent, uint64_t previous) {
  Node& node = nodes_.at(id);
  if (node.parent == parent && node.previous == previous) return;
  node.parent = parent;
  node.previous = previous;
  JsUiPlace(static_cast<double>(id), static_cast<double>(parent), static_cast<double>(previous));
}

void DomRenderer::Write(Node& node, SceneObject& object, uint64_t id) {
  ++elementWrites_;
  double element = static_cast<double>(id);
  Carried carried = CarriedBy(object);

  std::string classes;
  auto addClass = [&classes](bool present, const char* name) {
    if (!present) return;
    if (!classes.empty()) classes += ' ';
    classes += name;
  };
  addClass(!carried.Any(), "panel");
  addClass(carried.image != nullptr, "image");
  addClass(carried.text != nullptr, "text");
  // An object with both components is styled as a toggle, matching the kind chosen in Visit and
  // the order in which a click is handled.
  addClass(carried.button != nullptr && !carried.toggle, "button");
  addClass(carried.toggle != nullptr, "toggle");
  addClass(carried.inputField != nullptr, "input-field");
  addClass(carried.dropdown != nullptr, "dropdown");
  addClass(carried.slider != nullptr, "slider");
  Selectable* control = carried.Control();
  bool disabled = control && (!control->Interactable() || !control->Enabled());
  // Inactive objects keep their element and are hidden, so switching them back on needs no new
  // one.
  JsUiSetBasics(element, object.Name().c_str(), classes.c_str(), !object.IsActive(), disabled);

  // These three kinds send their content through calls of their own below, so a Text on the same
  // object is not used as a label.
  if (carried.text && node.kind != Kind::InputField && node.kind != Kind::Dropdown && node.kind != Kind::Slider) {
    platform::Color color = carried.text->GetColor();
    // The conditional yields a temporary string, which the reference keeps alive to the end of the
    // block; text.c_str() stays valid for the call.
    const std::string& text = carried.text->Enabled() ? carried.text->GetText() : std::string();
    // The default colour leaves the text to the page's CSS.
    JsUiSetLabel(element, text.c_str(), !(color == platform::Color::Black()), color.r, color.g, color.b, color.a);
  }
  if (carried.image) {
    platform::Color color = carried.image->GetColor();
    bool shown = carried.image->Enabled();
    // An image switched off sends an empty picture name and no colour; white counts as no tint.
    JsUiSetImage(element, shown ? carried.image->Picture().c_str() : "", shown && !(color == platform::Color::White()),
                 color.r, color.g, color.b, color.a);
  }
  switch (node.kind) {
    case Kind::InputField: {
      const Text* placeholder = PlaceholderOf(object);
      InputField& field = *carried.inputField;
      JsUiSetInputField(element, field.GetText().c_str(), field.IsPassword(), static_cast<int>(field.CharacterLimit()),
                        field.IsFocused(), placeholder ? placeholder->GetText().c_str() : "");
      break;
    }
    case Kind::Dropdown: {
      Dropdown& dropdown = *carried.dropdown;
      // The list is sent again only when it differs from the last one. optionsWritten covers the
      // first write of an empty list, which would otherwise compare equal to the node's initial
      // one.
      if (!node.optionsWritten || node.options != dropdown.Options()) {
        std::string joined;
        for (size_t i = 0; i < dropdown.Options().size(); ++i) {
          if (i > 0) joined += '\x1f';
          joined += dropdown.Options()[i];
        }
        // The count tells an empty list from one holding a single empty option, as both join to an
        // empty string. Options a and b join to three characters with count 2.
        JsUiSetOptions(element, joined.c_str(), static_cast<int>(dropdown.Options().size()));
        node.options = dropdown.Options();
        node.optionsWritten = true;
      }
      // Sent after the options because the index refers to them; -1 stands for no choice in an
      // empty list.
      JsUiSetDropdownValue(element, dropdown.Options().empty() ? -1 : dropdown.Value());
      break;
    }
    case Kind::Slider:
      JsUiSetSlider(element, carried.slider->MinValue(), carried.slider->MaxValue(), carried.slider->Value());
      break;
    case Kind::Toggle:
      JsUiSetToggle(element, carried.toggle->IsOn());
      break;
    default:
      break;
  }
}

void DomRenderer::HandleEvent(UiEventKind kind, uint64_t objectId, const std::string& text, double number) {
  auto found = nodes_.find(objectId);
  // An event for an element that has since been removed, or whose object is gone, is dropped.
  if (found == nodes_.end()) return;
  SceneObject* object = found->second.object.Get();
  if (!object) return;
  Carried carried = CarriedBy(*object);
  switch (kind) {
    case UiEventKind::Click:
      // The toggle is asked first, so one click does not also fire a button on the same object.
      if (carried.toggle) {
        carried.toggle->Press();
      } else if (carried.button) {
        carried.button->Click();
      }
      break;
    case UiEventKind::Input:
      if (carried.inputField && carried.inputField->AcceptsInput()) {
        carried.inputField->SetText(text);
      } else if (carried.slider && carried.slider->AcceptsInput()) {
        carried.slider->SetValue(static_cast<float>(number));
      }
      break;
    case UiEventKind::Change:
      if (carried.dropdown && carried.dropdown->AcceptsInput()) carried.dropdown->SetValue(static_cast<int>(number));
      break;
    case UiEventKind::Focus:
      if (carried.inputField) carried.inputField->Activate();
      break;
    case UiEventKind::Blur:
      if (carried.inputField) carried.inputField->Deactivate();
      break;
  }
  // The control may have refused or changed what the page shows (a cut text, a value it would not
  // take): the element is written again at the next sync. The event may have destroyed the node's
  // object or the whole scene, so it is looked up anew.
  found = nodes_.find(objectId);
  if (found != nodes_.end()) found->second.signature = 0;
  // A refused input may leave the scene's generation where it was, and Sync would then return
  // before reaching the node.
  forceWalk_ = true;
}

}  // namespace wabah::web
