/*
 * Judges by its text alone whether a base address may receive the sign-in request; no host name is
 * looked up. ClassifySignInAddress lowers the address, takes its host through AddressHost and, for
 * plain HTTP, tests that host as a local name, then as IPv4, then as IPv6. No state is kept, and
 * an address that matches no rule ends as Refused.
 */
#include "rooms/sign_in_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace wabah::rooms {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The four numbers of a dotted IPv4 literal.
std::optional<std::array<int, 4>> ParseIpv4(std::string_view host) {
  std::array<int, 4> parts{};
  size_t index = 0;
  size_t at = 0;
  while (index < 4) {
    size_t end = at;
    while (end < host.size() && std::isdigit(static_cast<unsigned char>(host[end]))) ++end;
    // Each number has one to three digits, so "10..0.1" gives nullopt and `value` cannot pass 999.
    if (end == at || end - at > 3) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < end; ++i) value = value * 10 + (host[i] - '0');
    if (value > 255) return std::nullopt;
    parts[index++] = value;
    if (index == 4) {
      // Nothing may follow the fourth number: "10.0.0.1.example" is a name, not an address.
      if (end != host.size()) return std::nullopt;
    } else {
      if (end >= host.size() || host[end] != '.') return std::nullopt;
      at = end + 1;
    }
  }
  return parts;
}

bool IsLocalIpv4(const std::array<int, 4>& a) {
  return a[0] == 127 || a[0] == 10 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) ||
         (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254);
}

// Loopback, unique local (fc00::/7) and link-local (fe80::/10) IPv6 literals.
bool IsLocalIpv6(const std::string& host) {
  if (host.find(':') == std::string::npos) return false;
  if (host == "::1") return true;
  // The ranges are fixed by the first group, which must then have all four of its digits.
  if (host.find(':') != 4) return false;
  // fe80::/10 runs from fe80 to febf, so the third digit must be 8, 9, a or b; fc00::/7 needs only
  // two digits.
  const std::string_view first = std::string_view(host).substr(0, 3);
  return first.substr(0, 2) == "fc" || first.substr(0, 2) == "fd" || first == "fe8" || first == "fe9" ||
         first == "fea" || first == "feb";
}

}  // namespace

std::string AddressHost(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials before the host are never a host.
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  // The brackets go first, because the port cut below would stop at the literal's own first colon.
  if (StartsWith(rest, "[")) {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return {};
    return Lower(rest.substr(1, close - 1));
  }
  return Lower(rest.substr(0, rest.find(':')));
}

SignInAddressKind ClassifySignInAddress(std::string_view baseAddress) {
  const std::string lower = Lower(baseAddress);
  const std::string host = AddressHost(lower);
  if (host.empty()) return SignInAddressKind::Refused;
  if (StartsWith(lower, "https://")) return SignInAddressKind::Encrypted;
  if (!StartsWith(lower, "http://")) return SignInAddressKind::Refused;
  if (host == "localhost" || EndsWith(host, ".localhost") || EndsWith(host, ".local")) {
    return SignInAddressKind::LocalPlain;
  }
  if (auto ipv4 = ParseIpv4(host)) return IsLocalIpv4(*ipv4) ? SignInAddressKind::LocalPlain : SignInAddressKind::Refused;
  return IsLocalIpv6(host) ? SignInAddressKind::LocalPlain : SignInAddressKind::Refused;
}

}  // namespace wabah::rooms
