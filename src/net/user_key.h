#pragma once

#include <string>

namespace wabah::net {

// A fresh secret user key: 128 bits from the system's cryptographic source, as hex. It lets a
// dropped connection take its seat back, so it stays in memory and is never shown or logged.
std::string MakeUserKey();

}  // namespace wabah::net
