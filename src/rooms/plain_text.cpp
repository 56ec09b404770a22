/*
 * Rewrites text in a single pass, one code point at a time: decode, turn breaks into blanks, drop
 * hidden controls and leading blanks, then encode again and append while both limits hold. Since
 * the output is built from decoded values, it is well-formed UTF-8 whatever bytes came in. The
 * helpers keep no state; the read position passed by reference carries the progress from call to
 * call.
 */
#include "rooms/plain_text.h"

#include <cstdint>

namespace wabah::rooms {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `at`, advancing it; malformed input (a stray continuation byte, a
// truncated or overlong sequence, a surrogate, a value above U+10FFFF) yields U+FFFD for its
// first byte only.
char32_t DecodeOne(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    ++at;
    return kReplacement;
  }
  // Checked before the loop, which would otherwise read past the end of a cut-off sequence.
  if (at + length > text.size()) {
    ++at;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // `smallest` catches overlong forms: C0 80 decodes to 0, below 0x80, so C0 gives one U+FFFD and
  // the next call gives another for the stray 80.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += length;
  return value;
}

void Encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsLineBreakOrTab(char32_t c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// Characters that are not shown themselves but change how the text around them is shown.
bool IsHiddenControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::string PlainText(std::string_view text, TextLimit limit) {
  std::string out;
  size_t characters = 0;
  size_t trimmedSize = 0;  // `out` without its trailing blanks
  for (size_t at = 0; at < text.size();) {
    char32_t c = DecodeOne(text, at);
    // Must come before the hidden-control test, which would drop a tab or newline and join the
    // words around it.
    if (IsLineBreakOrTab(c)) c = ' ';
    if (c != ' ' && IsHiddenControl(c)) continue;
    if (c == ' ' && out.empty()) continue;
    std::string encoded;
    Encode(c, encoded);
    // Inner blanks count towards both limits, and the first character that does not fit ends the
    // text, even if a shorter one follows.
    if (characters + 1 > limit.characters || out.size() + encoded.size() > limit.bytes) break;
    out += encoded;
    ++characters;
    if (c != ' ') trimmedSize = out.size();
  }
  // `trimmedSize` lies just after a whole encoded character, so this cut splits none; it is 0 when
  // nothing visible was kept.
  out.resize(trimmedSize);
  return out;
}

}  // namespace wabah::rooms
