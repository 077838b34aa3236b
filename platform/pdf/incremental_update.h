// The pieces of an incremental update that every writer of one uses: where
// the file's last cross-reference is, how objects and references are
// written, and the new cross-reference section.
#pragma once

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::pdf {

// PDF's white-space characters (NUL aside) and its delimiters.
inline bool IsPdfBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
inline bool IsPdfDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// How far from a file's end readers look for "startxref".
inline constexpr std::size_t kTailWindow = 1024;

// The number after `at` (blanks skipped), when there is one.
std::optional<long long> NumberAfter(std::string_view text, std::size_t at);

// The offset the last "startxref" of a file's tail names, when the file ends
// with it and "%%EOF" (and line ends).
std::optional<long long> FinalStartXref(std::string_view tail);

// How references are written: copied objects under their new numbers; the
// file's own objects (Keep) under their own.
struct References {
  std::map<QPDFObjGen, int> Numbers;
  bool Keep = false;
  std::string Of(QPDFObjGen id) const;
};

// PDF syntax of a direct object, its references renumbered. References to
// objects the update does not carry (dangling ones) are written as null,
// which is what a reader takes them for anyway.
void WriteValue(std::string& out, QPDFObjectHandle h, const References& numbers);
// The same for the object itself, indirect or not: what goes between "obj"
// and "endobj" (a stream's dictionary only).
void WriteContents(std::string& out, QPDFObjectHandle h, const References& numbers);

// "xref" and its subsections for the objects at the given offsets (sorted by number).
std::string XrefSection(const std::vector<std::pair<QPDFObjGen, long long>>& entries);

// A trailer value as written: a reference as a reference, a direct object whole.
std::string Unparsed(QPDFObjectHandle h);

}  // namespace zorv::pdf
