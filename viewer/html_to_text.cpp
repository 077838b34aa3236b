/*
 * Turns HTML into plain text and converts between characters and their references. HtmlToText
 * decodes the numeric references first and then rewrites one string step by step: line breaks and
 * rules go in while the tags still mark their places, then the tags go, and last the runs of
 * breaks shrink. The other functions are single passes from left to right and share no state.
 */
#include "viewer/html_to_text.h"

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"

namespace zorv {

std::string DecodeCharRefs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // At most seven digits are read, so the sum cannot overflow: "&#233;" gives 233 and i moves
    // past the ";". When a check fails, the "&" is copied as plain text and the scan goes on
    // behind it.
    if (text.compare(i, 2, "&#") == 0) {
      std::size_t j = i + 2;
      char32_t code = 0;
      while (j < text.size() && j < i + 9 && text[j] >= '0' && text[j] <= '9') code = code * 10 + (text[j++] - '0');
      if (j > i + 2 && j < text.size() && text[j] == ';' && code <= 0x10FFFF) {
        AppendUtf8(out, code);
        i = j + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string EncodeCharRefs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const char32_t c = DecodeUtf8At(text, i, length);
    // A length of 0 would leave i where it is, and the loop would never end.
    if (length == 0) length = 1;
    if (c <= 13 || c == '#' || c == '&' || c == '<' || c == '>' || c > 127)
      out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    else
      out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string DecodeNamedEntities(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    // Replaced text is not looked at again: "&amp;lt;" becomes "&lt;" and stays so.
    if (text[i] == '&') {
      for (const auto& [entity, character] : kEntities) {
        if (text.size() - i >= entity.size() && EqualsIgnoreCase(text.substr(i, entity.size()), entity)) {
          out += character;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string HtmlToText(std::string_view html) {
  std::string text = DecodeCharRefs(html);
  if (const std::size_t body = FindIgnoreCase(text, "<BODY"); body != std::string::npos) text.erase(0, body);
  for (std::string_view mark : {"<br", "<p", "/tr>"}) {
    std::string marked;
    std::size_t from = 0;
    for (std::size_t at; (at = FindIgnoreCase(text, mark, from)) != std::string::npos; from = at) {
      // The break goes before the tag "</tr>", not inside it, where it
      // would be dropped with the tag.
      const std::size_t before = mark == "/tr>" && at > from && text[at - 1] == '<' ? at - 1 : at;
      // In "a</tr>b" the mark is found at 2 and before is 1, giving "a", the break, then "</tr>b".
      // The search resumes behind the mark, so no tag gets two breaks.
      marked.append(text, from, before - from);
      marked += "\r\n";
      marked.append(text, before, at + mark.size() - before);
      at += mark.size();
    }
    marked.append(text, from, std::string::npos);
    text = std::move(marked);
  }
  ReplaceAllIgnoreCase(text, "&nbsp;", " ");
  ReplaceAllIgnoreCase(text, "<hr>", std::string(51, '-') + "\r\n");
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '<') {
      plain += text[i++];
      continue;
    }
    const std::size_t close = text.find('>', i);
    if (close == std::string::npos) break;  // an unclosed tag runs to the end
    i = close + 1;
  }
  // Three to five line breaks become two, then every two become one.
  for (std::string_view run : {"\r\n\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n"})
    while (plain.find(run) != std::string::npos) ReplaceAllExact(plain, run, "\r\n\r\n");
  while (plain.find("\r\n\r\n") != std::string::npos) ReplaceAllExact(plain, "\r\n\r\n", "\r\n");
  return plain;
}

}  // namespace zorv
