#pragma once

#include <cstddef>
#include <string>

#include "platform/component.h"
#include "platform/selectable.h"
#include "platform/signal.h"

namespace wabah::platform {

enum class InputContentType { Standard, Password };

// A one-line text field. The front end shows a password field masked, writes what the player
// types through SetText and ends the edit (focus lost, Enter) through Deactivate.
class InputField : public Cloneable<InputField, Selectable> {
 public:
  const std::string& GetText() const { return text_; }
  // Cut to the character limit; the change listeners run when the text changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  InputContentType ContentType() const { return contentType_; }
  void SetContentType(InputContentType type);
  bool IsPassword() const { return contentType_ == InputContentType::Password; }

  // Characters (code points of the UTF-8 text), 0 for no limit. Setting it cuts the current text.
  size_t CharacterLimit() const { return characterLimit_; }
  void SetCharacterLimit(size_t limit);

  bool IsFocused() const { return focused_; }
  // Gives the field the input focus.
  void Activate();
  // Takes the focus away and, if the field had it, runs the end-edit listeners with the text.
  void Deactivate();

  Signal<const std::string&>& OnValueChanged() { return onValueChanged_; }
  Signal<const std::string&>& OnEndEdit() { return onEndEdit_; }

 private:
  bool Assign(std::string text);

  std::string text_;
  InputContentType contentType_ = InputContentType::Standard;
  size_t characterLimit_ = 0;
  bool focused_ = false;
  Signal<const std::string&> onValueChanged_;
  Signal<const std::string&> onEndEdit_;
};

}  // namespace wabah::platform
