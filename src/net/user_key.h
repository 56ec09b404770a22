#pragma once

#include <string>
#include <string_view>

namespace wabah::net {

// A fresh secret user key: 128 bits from the system's cryptographic source, as hex. It lets a
// dropped connection take its seat back, so it stays in memory and is never shown or logged.
std::string MakeUserKey();

// A key kept from before (a page reload) may be used again when it has the shape the service
// takes: 16 to 64 characters of letters, digits, '-' and '_'.
bool IsUsableUserKey(std::string_view key);

}  // namespace wabah::net
