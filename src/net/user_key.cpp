/*
 * Makes random keys and checks kept ones; a made key is 32 lowercase hex characters, so it passes
 * the check's length and character rules.
 */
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
    // The low four bits go first, so a word of 0x1234abcd gives dcba4321.
    for (int nibble = 0; nibble < 8; ++nibble, word >>= 4) key.push_back(kHex[word & 0xf]);
  }
  return key;
}

bool IsUsableUserKey(std::string_view key) {
  if (key.size() < 16 || key.size() > 64) return false;
  for (char c : key) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace wabah::net
