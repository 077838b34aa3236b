#include "platform/pdf/incremental_update.h"

#include <charconv>
#include <cstdio>

namespace zorv::pdf {

std::optional<long long> NumberAfter(std::string_view text, std::size_t at) {
  while (at < text.size() && IsPdfBlank(text[at])) ++at;
  long long v = 0;
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), v);
  if (ec != std::errc() || end == text.data() + at) return std::nullopt;
  return v;
}

std::optional<long long> FinalStartXref(std::string_view tail) {
  const std::size_t eof = tail.rfind("%%EOF");
  if (eof == std::string::npos || tail.find_first_not_of(" \t\r\n\f", eof + 5) != std::string::npos) return std::nullopt;
  const std::size_t at = tail.rfind("startxref", eof);
  if (at == std::string::npos) return std::nullopt;
  return NumberAfter(tail, at + 9);
}

std::string References::Of(QPDFObjGen id) const {
  if (Keep) return std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " R";
  auto n = Numbers.find(id);
  return n == Numbers.end() ? "null" : std::to_string(n->second) + " 0 R";
}

void WriteValue(std::string& out, QPDFObjectHandle h, const References& numbers) {
  if (h.isIndirect()) out += numbers.Of(h.getObjGen());
  else WriteContents(out, h, numbers);
}

void WriteContents(std::string& out, QPDFObjectHandle h, const References& numbers) {
  if (h.isArray()) {
    out += "[";
    for (int i = 0; i < h.getArrayNItems(); ++i) {
      out += ' ';
      WriteValue(out, h.getArrayItem(i), numbers);
    }
    out += " ]";
  } else if (h.isDictionary()) {
    out += "<<";
    for (const std::string& key : h.getKeys()) {
      out += ' ' + QPDFObjectHandle::newName(key).unparse() + ' ';
      WriteValue(out, h.getKey(key), numbers);
    }
    out += " >>";
  } else {
    out += h.unparseResolved();
  }
}

std::string XrefSection(const std::vector<std::pair<QPDFObjGen, long long>>& entries) {
  std::string text = "xref\n";
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].first.getObj() == entries[j - 1].first.getObj() + 1) ++j;
    text += std::to_string(entries[i].first.getObj()) + " " + std::to_string(j - i) + "\n";
    for (std::size_t k = i; k < j; ++k) {
      char line[32];
      std::snprintf(line, sizeof line, "%010lld %05d n \n", entries[k].second, entries[k].first.getGen());
      text += line;
    }
    i = j;
  }
  return text;
}

std::string Unparsed(QPDFObjectHandle h) { return h.isIndirect() ? h.unparse() : h.unparseResolved(); }

}  // namespace zorv::pdf
