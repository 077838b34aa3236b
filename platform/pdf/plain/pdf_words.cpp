/*
 * Finds a PDF's newest cross-reference from the file's last bytes, checks the entries of a table,
 * and writes the section an update adds. FinalStartXref works on bytes such as ReadFileAt returns,
 * and both it and PlainXrefEntries take their numbers through NumberAfter. Nothing is kept between
 * calls, and reading leaves the descriptor's file position alone.
 */
#include "platform/pdf/plain/pdf_words.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace zorv::pdf {

std::optional<long long> NumberAfter(std::string_view text, std::size_t at) {
  while (at < text.size() && IsPdfBlank(text[at])) ++at;
  long long v = 0;
  // A minus sign is accepted, so callers check the range; overflow gives nothing.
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

std::string ReadFileAt(int fd, off_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // An error ends the loop as the file's end does: the caller sees only a shorter string.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

bool PlainXrefEntries(std::string_view entries, long long fileSize) {
  if (entries.size() % kXrefEntryBytes != 0) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = 0; at < entries.size(); at += kXrefEntryBytes) {
    const std::string_view e = entries.substr(at, kXrefEntryBytes);
    for (std::size_t d : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15})
      if (!digit(e[d])) return false;
    const std::string_view end = e.substr(18);
    if (e[10] != ' ' || e[16] != ' ' || (e[17] != 'n' && e[17] != 'f') ||
        (end != " \n" && end != " \r" && end != "\r\n"))
      return false;
    if (e[17] == 'n') {
      // These ten characters are known to be digits by now, so there is a number to dereference.
      const long long offset = *NumberAfter(e.substr(0, 10), 0);
      if (offset == 0 || offset >= fileSize) return false;
    }
  }
  return true;
}

std::string XrefSection(const std::vector<XrefEntry>& entries) {
  std::string text = "xref\n";
  for (std::size_t i = 0; i < entries.size();) {
    // Consecutive numbers share a subsection: objects 3, 4 and 7 give "3 2" and "7 1".
    std::size_t j = i + 1;
    while (j < entries.size() && entries[j].Number == entries[j - 1].Number + 1) ++j;
    text += std::to_string(entries[i].Number) + " " + std::to_string(j - i) + "\n";
    for (std::size_t k = i; k < j; ++k) {
      char line[32];
      // The blank before the line feed brings the entry to exactly 20 bytes.
      std::snprintf(line, sizeof line, "%010lld %05d n \n", entries[k].Offset, entries[k].Generation);
      text += line;
    }
    i = j;
  }
  return text;
}

}  // namespace zorv::pdf
