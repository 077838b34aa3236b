#include "delivery/archive/ubl_invoice_template.h"

#include <pugixml.hpp>

#include <stdexcept>
#include <vector>

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/text/xml_text.h"
#include "jobengine/analysis/normalise_amount.h"
#include "jobengine/analysis/normalise_date.h"

namespace zorv {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string ReadRequired(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text) throw std::runtime_error("Cannot read " + path);
  return *text;
}

pugi::xml_document LoadRequired(const std::string& path, const std::string& text) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed)
    throw std::runtime_error(path + " is not well-formed XML (" + parsed.description() + " at byte " +
                             std::to_string(parsed.offset) + ")");
  return doc;
}

bool HasElementChildren(const pugi::xml_node& node) {
  for (const pugi::xml_node& child : node.children())
    if (child.type() == pugi::node_element) return true;
  return false;
}

// Placeholders left over ("%name%" directly inside an element) are removed;
// "%lineid%" becomes the running number of its line. Attribute values (text
// between double quotes) are left alone.
std::string NumberLinesAndDropLeftovers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool quoted = false;
  int line = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '>' && i + 1 < text.size() && text[i + 1] == '%') {
      const std::size_t end = text.find("%<", i + 2);
      if (end != std::string::npos) {
        const std::string name = ToLower(text.substr(i + 2, end - i - 2));
        out += '>';
        if (name == "lineid") out += std::to_string(++line);
        i = end + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

void RemoveEmptyElements(std::string& text) {
  for (std::size_t at = text.find("></"); at != std::string::npos; at = text.find("></")) {
    const std::size_t start = text.rfind('<', at);
    const std::size_t end = text.find('>', at + 3);
    if (start == std::string::npos || end == std::string::npos) break;
    text.erase(start, end - start + 1);
  }
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(kCrLf, start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + kCrLf.size();
  }
}

// Start and end tags left without content between them go in pairs.
void RemoveEmptyPairs(std::vector<std::string>& lines) {
  for (bool removed = true; removed;) {
    removed = false;
    for (std::size_t i = lines.size(); i-- > 1 && !removed;) {
      const std::string end = Trim(lines[i]);
      if (!StartsWith(end, "</")) continue;
      std::string start = end;
      start.erase(1, 1);
      if (start != Trim(lines[i - 1])) continue;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i - 1), lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
      removed = true;
    }
  }
}

}  // namespace

void FormatTemplateValue(std::string& text, std::string_view placeholder, std::string_view value,
                         std::string_view dateSequence) {
  if (placeholder.empty()) return;
  std::string v = EscapeXmlText(value);
  for (std::size_t at = FindIgnoreCase(text, placeholder); at != std::string::npos;
       at = FindIgnoreCase(text, placeholder, at + v.size())) {
    const std::size_t close = at == 0 ? std::string::npos : text.rfind('>', at - 1);
    if (close != std::string::npos) {
      const std::size_t open = text.rfind('<', close);
      const std::string tag = open == std::string::npos ? std::string() : ToLower(text.substr(open, close - open + 1));
      if (tag.find("currencyid") != std::string::npos) v = NormaliseAmount(v, 0);
      else if (tag.size() > 7 && EndsWithIgnoreCase(tag, "date>")) v = NormaliseDate(v, dateSequence);
    }
    text.replace(at, placeholder.size(), v);
  }
}

void FillUblTemplate(const Process&, const std::string& exportFile, const std::string& templateFile,
                     std::string_view lineTag, std::string_view dateSequence, const std::string& outputFile) {
  const std::string templateText = StoredTextToUtf8(ReadRequired(templateFile));
  std::string tag = Trim(lineTag);
  if (tag.empty()) tag = "cac:InvoiceLine";
  ReplaceAllExact(tag, "<", "");
  ReplaceAllExact(tag, ">", "");

  std::string head = templateText, lineTemplate, tail;
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  if (const std::size_t start = FindIgnoreCase(templateText, open); start != std::string::npos) {
    head = templateText.substr(0, start);
    const std::size_t lineStart = head.rfind('\n') == std::string::npos ? 0 : head.rfind('\n') + 1;
    const std::size_t indent = std::min<std::size_t>(head.size() - lineStart, 57);
    head.erase(lineStart);
    const std::size_t end = FindIgnoreCase(templateText, close, start);
    const std::size_t bodyEnd = end == std::string::npos ? templateText.size() : end;
    lineTemplate = std::string(indent, ' ') + open + templateText.substr(start + open.size(), bodyEnd - start - open.size()) +
                   close + std::string(kCrLf);
    tail = end == std::string::npos ? std::string() : templateText.substr(end + close.size());
  }

  const std::string exportText = ReadRequired(exportFile);
  pugi::xml_document source = LoadRequired(exportFile, exportText);
  LoadRequired(templateFile, templateText);

  std::string lines;
  for (const pugi::xml_node& node : source.document_element().children()) {
    if (node.type() != pugi::node_element) continue;
    if (!HasElementChildren(node)) {
      const std::string placeholder = "%" + std::string(node.name()) + "%";
      const std::string value = Trim(node.child_value());
      FormatTemplateValue(head, placeholder, value, dateSequence);
      FormatTemplateValue(lineTemplate, placeholder, value, dateSequence);
      FormatTemplateValue(tail, placeholder, value, dateSequence);
      continue;
    }
    std::string line = lineTemplate;
    for (const pugi::xml_node& child : node.children())
      if (child.type() == pugi::node_element)
        FormatTemplateValue(line, "%" + std::string(child.name()) + "%", Trim(child.child_value()), dateSequence);
    lines += line;
  }

  std::string result = NumberLinesAndDropLeftovers(head + lines + tail);
  RemoveEmptyElements(result);
  std::vector<std::string> kept;
  for (std::string& line : SplitLines(result)) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!Trim(line).empty()) kept.push_back(std::move(line));
  }
  RemoveEmptyPairs(kept);
  std::string out;
  for (const std::string& line : kept) out += line + std::string(kCrLf);
  if (!WriteWholeFile(outputFile, out)) throw std::runtime_error("Cannot write " + outputFile);
}

void StripPrefixNoCase(std::string& text, std::string_view prefix) {
  if (!StartsWithIgnoreCase(text, prefix)) return;
  std::string rest = text.substr(prefix.size());
  // 255 characters, not bytes.
  std::size_t at = 0, count = 0;
  while (at < rest.size() && count < 255) {
    std::size_t length = 1;
    DecodeUtf8At(rest, at, length);
    at += length == 0 ? 1 : length;
    ++count;
  }
  text = rest.substr(0, at);
}

}  // namespace zorv
