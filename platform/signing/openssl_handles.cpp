/*
 * Builds an error message from the caller's wording plus OpenSSL's reason in parentheses, clearing
 * the queue so that a later failure cannot report stale entries.
 */
#include "platform/signing/openssl_handles.h"

#include <openssl/err.h>

namespace zorv::signing {

std::string OpenSslError(const std::string& fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return fallback + " (" + text + ")";
}

}  // namespace zorv::signing
