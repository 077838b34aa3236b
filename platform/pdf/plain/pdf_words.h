// The few pieces of PDF syntax every reader and writer of an update needs,
// without qpdf: the job program reads and appends plain files itself, and
// only loads qpdf for the rest.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::pdf {

// PDF's white-space characters (NUL aside) and its delimiters.
inline bool IsPdfBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
inline bool IsPdfDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// What a page inherits from the page-tree nodes above it.
inline constexpr std::string_view kInheritedPageKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

// Whether a page-tree root's `key` of an integer `value` passes nothing on
// to pages that lack it: "/Rotate 0" is what they have without it (and
// Ghostscript writes it on every root).
inline bool PassesNothingOn(std::string_view key, long long value) { return key == "/Rotate" && value == 0; }

// How far from a file's end readers look for "startxref".
inline constexpr std::size_t kTailWindow = 1024;

// The number after `at` (blanks skipped), when there is one.
std::optional<long long> NumberAfter(std::string_view text, std::size_t at);

// The offset the last "startxref" of a file's tail names, when the file ends
// with it and "%%EOF" (and line ends).
std::optional<long long> FinalStartXref(std::string_view tail);

// Up to `size` bytes of the open file at `offset`; fewer where it ends.
std::string ReadFileAt(int fd, off_t offset, std::size_t size);

// The length of a cross-reference entry: "oooooooooo ggggg n" and a
// two-byte line end.
inline constexpr long long kXrefEntryBytes = 20;

// Whether `entries` are whole entries written to the letter: ten digits, a
// blank, five digits, a blank, n or f and a two-byte line end, an entry in
// use pointing inside a file of `fileSize` bytes.
bool PlainXrefEntries(std::string_view entries, long long fileSize);

// One object of a new cross-reference section.
struct XrefEntry {
  int Number = 0;
  int Generation = 0;
  long long Offset = 0;
};

// "xref" and its subsections for the objects at the given offsets (sorted by number).
std::string XrefSection(const std::vector<XrefEntry>& entries);

}  // namespace zorv::pdf
