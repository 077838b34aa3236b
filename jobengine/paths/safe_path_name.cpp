// Paths written the Windows way ('\') come out with the native separator.
#include "jobengine/paths/safe_path_name.h"

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ForbiddenByte(unsigned char c) {
  return c < 32 || c == 255 || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|';
}

void ReplaceUntilGone(std::string& text, std::string_view search, std::string_view replacement) {
  while (text.find(search) != std::string::npos) ReplaceAllExact(text, search, replacement);
}

}  // namespace

std::string SafePathName(std::string_view path) {
  if (StartsWithIgnoreCase(path, "ftp://")) return std::string(path);
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (ForbiddenByte(static_cast<unsigned char>(c))) out += '_';
    else if (c == ':') out += (i == 1 && IsLetter(path[0])) ? ':' : '_';
    else if (c == '\\') out += '/';
    else out += c;
  }
  ReplaceUntilGone(out, " /", "/");
  ReplaceUntilGone(out, "/ ", "/");
  // A doubled separator after the first character (a network path keeps
  // its leading two) becomes one.
  if (out.size() > 1) {
    std::string rest = out.substr(1);
    ReplaceUntilGone(rest, "//", "/");
    out = out.substr(0, 1) + rest;
  }
  const std::size_t slash = out.rfind('/');
  const std::size_t dot = out.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    out = Trim(out.substr(0, dot)) + out.substr(dot);
  return out;
}

}  // namespace zorv
