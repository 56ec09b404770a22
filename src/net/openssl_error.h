#pragma once

#include <openssl/err.h>

#include <string>

namespace wabah::net {

// OpenSSL's first reason for the last failure on this thread (a missing file, one without a
// certificate, a handshake that went wrong), with the thread's error queue cleared.
inline std::string TakeOpenSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  return text;
}

}  // namespace wabah::net
