#include "net/user_key.h"

#include <cstdint>
#include <random>

namespace wabah::net {

std::string MakeUserKey() {
#ifdef __EMSCRIPTEN__
  std::random_device device;
#else
  std::random_device device("/dev/urandom");
#endif
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 4; ++i) {
    uint32_t word = device();
    for (int nibble = 0; nibble < 8; ++nibble, word >>= 4) key.push_back(kHex[word & 0xf]);
  }
  return key;
}

}  // namespace wabah::net
