#include "delivery/mail/mime_header.h"

#include "common/text/utf8_text.h"
#include "delivery/mail/mime_encoding.h"

namespace zorv {
namespace {

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80 || (c < 0x20 && c != '\t')) return false;
  return true;
}

// Encoded words of at most 75 characters, each holding whole characters.
std::string EncodedWords(std::string_view utf8) {
  const std::string text = StoredTextToUtf8(utf8);
  constexpr std::size_t kMaxBytes = 45;  // base64 of 45 bytes: 60 characters
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size()) {
      std::size_t length = 1;
      DecodeUtf8At(text, end, length);
      if (end + length - start > kMaxBytes) break;
      end += length;
    }
    if (end == start) end = start + 1;
    if (!out.empty()) out += "\r\n ";
    out += "=?utf-8?B?" + Base64(text.substr(start, end - start)) + "?=";
    start = end;
  }
  return out;
}

}  // namespace

std::string CleanHeaderValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::string EncodeHeaderText(std::string_view value) {
  const std::string clean = CleanHeaderValue(value);
  return IsAscii(clean) ? clean : EncodedWords(clean);
}

std::string FormatMailbox(const Mailbox& mailbox) {
  const std::string address = CleanHeaderValue(mailbox.Address);
  const std::string name = CleanHeaderValue(mailbox.Name);
  if (name.empty()) return address;
  if (!IsAscii(name)) return EncodedWords(name) + " <" + address + ">";
  std::string quoted;
  for (char c : name) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return "\"" + quoted + "\" <" + address + ">";
}

std::string FileNameParameter(std::string_view parameter, std::string_view fileName) {
  const std::string name = CleanHeaderValue(fileName);
  if (IsAscii(name) && name.find('"') == std::string::npos && name.find('\\') == std::string::npos)
    return std::string(parameter) + "=\"" + name + "\"";
  static const char* kHex = "0123456789ABCDEF";
  std::string out = std::string(parameter) + "*=utf-8''";
  for (unsigned char c : StoredTextToUtf8(name)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
        c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace zorv
