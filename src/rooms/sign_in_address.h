#pragma once

#include <string>
#include <string_view>

namespace wabah::rooms {

// Whether the sign-in request may go to a base address. HTTPS goes anywhere; plain HTTP only to
// this machine or the local network, where no one else's network carries the password.
enum class SignInAddressKind {
  Encrypted,    // https://
  LocalPlain,   // http:// to this machine or the local network: allowed, not encrypted
  Refused,      // http:// elsewhere, another scheme, or not an address at all
};

SignInAddressKind ClassifySignInAddress(std::string_view baseAddress);

// The host of an http(s) address, brackets of an IPv6 literal removed, lower case; empty when
// there is none.
std::string AddressHost(std::string_view address);

}  // namespace wabah::rooms
