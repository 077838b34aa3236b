// Text splitting, replacing and filtering shared by every program.
// Texts are UTF-8; case-insensitive matching folds letters per code point.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// The part before the first occurrence of `separator`; `text` keeps the part
// after it. Without an occurrence (or with an empty separator) the whole text
// is returned and `text` becomes empty.
std::string SplitFirst(std::string& text, std::string_view separator);
std::string SplitFirstIgnoreCase(std::string& text, std::string_view separator);

// Replaces every occurrence; a replacement is never searched again. True
// when anything was replaced.
bool ReplaceAllIgnoreCase(std::string& text, std::string_view search, std::string_view replacement);
std::string ReplacedIgnoreCase(std::string text, std::string_view search, std::string_view replacement);
void ReplaceTextNoCase(std::string& text, std::string_view search, std::string_view replacement);
void ReplaceAllExact(std::string& text, std::string_view search, std::string_view replacement);

std::string DecodeSpaces(std::string_view text);
std::string StripSpaces(std::string_view text);
bool FileExistsDecoded(std::string_view fileName);
std::string DefaultIfBlank(std::string_view text, std::string_view fallback);
bool IsBlank(std::string_view text);
// TAB, CR, LF and blanks off the start, then off the end, never shortening
// the text below one character.
std::string TrimWhitespaceEnds(std::string_view text);
// Every CR LF replaced by a blank (one-line log texts).
std::string CrLfToSpace(std::string_view text);
std::string MailDomain(std::string_view address);
std::string QuoteSql(std::string_view text);
std::string KeepAlphanumeric(std::string_view text);
std::string KeepDigits(std::string_view text);
std::string StripDoubleQuotes(std::string_view text);
// Removes the 0xFF separator, which travels inside our own texts as U+00FF
// when it came through UTF-8, and as a raw byte otherwise.
std::string StripFfBytes(std::string_view text);

// Small building blocks used across the code base.
std::string Trim(std::string_view text);
// The same as a view into `text`.
std::string_view TrimmedView(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// ToLower(a) compared with ToLower(b) (<0, 0, >0), and a hash of ToLower(text),
// without making the copies while the texts are ASCII.
int CompareIgnoreCase(std::string_view a, std::string_view b);
std::size_t HashIgnoreCase(std::string_view text);
// Byte offset of the first case-insensitive occurrence at or after `from`, or npos.
std::size_t FindIgnoreCase(std::string_view text, std::string_view search, std::size_t from = 0);
bool ContainsIgnoreCase(std::string_view text, std::string_view search);
// Inline: the record readers ask it of every line.
inline bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);
// Whole-number conversion as the system does it: surrounding blanks allowed,
// anything else makes the text "not a number" and gives the fallback.
long long ToIntDef(std::string_view text, long long fallback);
bool IsInteger(std::string_view text);
// Left-pads with `pad` until the text has at least `width` characters.
std::string PadLeft(std::string_view text, std::size_t width, char pad);
// Number of code points.
std::size_t CharCount(std::string_view utf8);
// The first `count` code points.
std::string FirstChars(std::string_view utf8, std::size_t count);

}  // namespace zorv
