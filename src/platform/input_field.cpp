/*
 * Text changes go through Assign, which cuts to the limit and reports a difference, so SetText
 * notifies on real changes alone.
 */
#include "platform/input_field.h"

namespace wabah::platform {

namespace {

// Cuts a UTF-8 text after `limit` code points, never inside one.
std::string CutToCodePoints(std::string text, size_t limit) {
  if (limit == 0) return text;
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. With limit 2, "aéb" is
    // cut at byte 3, where the third code point starts.
    bool startsCodePoint = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (startsCodePoint && count++ == limit) {
      text.resize(i);
      break;
    }
  }
  return text;
}

}  // namespace

bool InputField::Assign(std::string text) {
  text = CutToCodePoints(std::move(text), characterLimit_);
  if (text == text_) return false;
  text_ = std::move(text);
  MarkChanged();
  return true;
}

void InputField::SetText(std::string text) {
  if (Assign(std::move(text))) onValueChanged_.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string text) { Assign(std::move(text)); }

void InputField::SetContentType(InputContentType type) {
  if (type == contentType_) return;
  contentType_ = type;
  MarkChanged();
}

void InputField::SetCharacterLimit(size_t limit) {
  characterLimit_ = limit;
  // Assigning the current text again applies the new limit; listeners run only if that shortened
  // it.
  SetText(text_);
}

void InputField::Activate() {
  if (focused_) return;
  focused_ = true;
  MarkChanged();
}

void InputField::Deactivate() {
  if (!focused_) return;
  focused_ = false;
  MarkChanged();
  onEndEdit_.Invoke(text_);
}

}  // namespace wabah::platform
