#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wabah::rooms {

// How long a text may be: in characters (code points) for what a player sees, and in bytes for
// what the room service accepts.
struct TextLimit {
  size_t characters = 0;
  size_t bytes = 0;
};

// Nicknames and room names travel between peers and are shown by every one of them, so each is
// reduced to one line of plain text before use: invalid UTF-8 becomes U+FFFD, line and tab breaks
// become blanks, other control characters and the invisible characters that reorder or hide text
// (bidirectional embeddings, overrides, isolates and marks, the byte order mark) are dropped,
// blanks at either end are trimmed, and the rest is cut to `limit` without splitting a character.
std::string PlainText(std::string_view text, TextLimit limit);

}  // namespace wabah::rooms
