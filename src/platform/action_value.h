#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace wabah::platform {

// One argument of a room-wide action: a 32-bit signed integer or a text.
using ActionValue = std::variant<int32_t, std::string>;

}  // namespace wabah::platform
