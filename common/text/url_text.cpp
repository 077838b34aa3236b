#include "common/text/url_text.h"

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

constexpr std::string_view kMask = "****";

bool SecretName(std::string_view name) {
  for (std::string_view hint : {"pass", "pw", "secret", "token", "key", "auth", "sig"}) {
    if (ContainsIgnoreCase(name, hint)) return true;
  }
  return false;
}

}  // namespace

std::string UrlEncodeText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (c == ' ') {
      out += '+';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string MaskUrlSecrets(std::string_view url) {
  std::string out(url);
  // "scheme://user:password@host": the password.
  const std::size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const std::size_t authorityStart = scheme + 3;
    const std::size_t authorityEnd = out.find_first_of("/?#", authorityStart);
    const std::size_t at = out.rfind('@', authorityEnd == std::string::npos ? out.size() : authorityEnd);
    if (at != std::string::npos && at > authorityStart) {
      const std::size_t colon = out.find(':', authorityStart);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, kMask);
    }
  }
  // Query values of secret-looking names.
  const std::size_t query = out.find('?');
  if (query == std::string::npos) return out;
  std::size_t pos = query + 1;
  while (pos <= out.size()) {
    std::size_t end = out.find_first_of("&#", pos);
    if (end == std::string::npos) end = out.size();
    const std::size_t eq = out.find('=', pos);
    if (eq != std::string::npos && eq < end && SecretName(std::string_view(out).substr(pos, eq - pos)) &&
        end > eq + 1) {
      out.replace(eq + 1, end - eq - 1, kMask);
      end = eq + 1 + kMask.size();
    }
    if (end >= out.size() || out[end] == '#') break;
    pos = end + 1;
  }
  return out;
}

}  // namespace zorv
