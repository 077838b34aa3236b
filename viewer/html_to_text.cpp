#include "viewer/html_to_text.h"

#include "common/text_helpers.h"

namespace zorv {
namespace {

void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string DecodeCharRefs(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "&#") == 0) {
      std::size_t end = i + 2;
      unsigned long code = 0;
      while (end < text.size() && end - i < 10 && text[end] >= '0' && text[end] <= '9')
        code = code * 10 + static_cast<unsigned long>(text[end++] - '0');
      if (end > i + 2 && end < text.size() && text[end] == ';' && code > 0 && code <= 0x10FFFF &&
          !(code >= 0xD800 && code <= 0xDFFF)) {
        AppendUtf8(out, code);
        i = end + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string HtmlToText(const std::string& html) {
  std::string text = DecodeCharRefs(html);
  if (const std::size_t body = FindIgnoreCase(text, "<BODY"); body != std::string::npos) text.erase(0, body);
  ReplaceAllIgnoreCase(text, "<br", "\r\n<br");
  ReplaceAllIgnoreCase(text, "<p", "\r\n<p");
  // Before the whole end tag: a break inside it would go with the tag.
  ReplaceAllIgnoreCase(text, "</tr>", "\r\n</tr>");
  ReplaceAllIgnoreCase(text, "&nbsp;", " ");
  ReplaceAllIgnoreCase(text, "<hr>", std::string(51, '-') + "\r\n");
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') {
      plain += text[i];
      continue;
    }
    const std::size_t close = text.find('>', i);
    if (close == std::string::npos) break;
    i = close;
  }
  for (const char* run : {"\r\n\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n"})
    while (plain.find(run) != std::string::npos) ReplaceAllExact(plain, run, "\r\n\r\n");
  while (plain.find("\r\n\r\n") != std::string::npos) ReplaceAllExact(plain, "\r\n\r\n", "\r\n");
  return plain;
}

}  // namespace zorv
