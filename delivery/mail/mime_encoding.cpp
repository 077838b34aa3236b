#include "delivery/mail/mime_encoding.h"

#include <iconv.h>

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"

namespace zorv {

std::string Base64(std::string_view bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Lines(std::string_view bytes) {
  const std::string flat = Base64(bytes);
  std::string out;
  for (std::size_t i = 0; i < flat.size(); i += 76) out += flat.substr(i, 76) + "\r\n";
  return out;
}

std::string QuotedPrintable(std::string_view bytes) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  std::string line;
  auto flush = [&](bool hardBreak) {
    if (hardBreak && !line.empty() && (line.back() == ' ' || line.back() == '\t')) {
      const unsigned char last = static_cast<unsigned char>(line.back());
      line.pop_back();
      line += '=';
      line += kHex[last >> 4];
      line += kHex[last & 15];
    }
    out += line;
    out += hardBreak ? "\r\n" : "=\r\n";
    line.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      flush(true);
      continue;
    }
    std::string piece;
    if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
      piece = static_cast<char>(c);
    } else {
      piece = {'=', kHex[c >> 4], kHex[c & 15]};
    }
    if (line.size() + piece.size() > 75) flush(false);
    line += piece;
  }
  if (!line.empty()) {
    // The last line keeps its missing line end (a multipart delimiter or the
    // end of the message brings one).
    flush(true);
    out.resize(out.size() - 2);
  }
  return out;
}

namespace {

// UTF-8 into `charset`; false when a character has no place in it.
bool ConvertFromUtf8(const std::string& utf8, const std::string& charset, std::string& out) {
  iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(utf8.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(utf8.data());
  std::size_t srcLeft = utf8.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return false;
  out.resize(out.size() - dstLeft);
  return true;
}

// Only plain single-byte and UTF-8 names are passed to iconv as labels.
bool IsCharsetName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
  return true;
}

}  // namespace

BodyEncoding EncodeBodyText(std::string_view utf8In, std::string_view wantedIn) {
  const std::string utf8 = StoredTextToUtf8(utf8In);
  const std::string wanted = ToLower(Trim(wantedIn));
  BodyEncoding result{utf8, "utf-8"};
  if (StartsWith(utf8, "\xEF\xBB\xBF") || wanted == "utf-8" || wanted == "utf8" || !IsCharsetName(wanted))
    return result;
  std::string bytes;
  if (ConvertFromUtf8(utf8, ToUpper(wanted), bytes)) result = {bytes, ToUpper(wanted)};
  return result;
}

}  // namespace zorv
