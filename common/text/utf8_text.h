// Code-point access to UTF-8 text, and Windows-1252 for text from Windows.
//
// The rule for bytes that are not UTF-8, wherever text arrives from outside
// (stored settings and tables, job names, document text, hand-over files):
// a byte that does not begin a well-formed UTF-8 sequence stands for its
// Windows-1252 character (0x80 is "€"; the five bytes the code page leaves
// unassigned stand for the C1 control of the same value). Well-formed means
// the shortest form of a code point up to U+10FFFF that is not a surrogate:
// overlong forms ("\xC0\x80", "\xE0\x80\x80"), surrogates ("\xED\xA0\x80") and
// values beyond U+10FFFF are not UTF-8, so they never decode to NUL, '/' or
// '.'. Each of their bytes follows the rule on its own.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// The code point at byte `pos`; `length` receives its byte count (at least 1).
// A byte that does not begin a well-formed sequence reads as its Windows-1252
// character with length 1, so every text can be walked.
char32_t DecodeUtf8At(std::string_view text, std::size_t pos, std::size_t& length);
// Surrogates and values beyond U+10FFFF are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
// As AppendUtf8, but control characters, surrogates and values beyond
// U+10FFFF are left out (text read from documents).
void AppendPrintableUtf8(std::string& out, char32_t c);
char32_t FoldCase(char32_t c);   // lower case
char32_t UpperCase(char32_t c);
bool IsValidUtf8(std::string_view bytes);
// Every byte below 0x80: each byte is one character, as it stands.
bool IsAsciiText(std::string_view bytes);
// Windows-1252 bytes to UTF-8 (0x80 is "€").
std::string Cp1252ToUtf8(std::string_view bytes);
// Text from outside as valid UTF-8: well-formed sequences as they are, every
// other byte as its Windows-1252 character (the rule above).
std::string StoredTextToUtf8(std::string_view bytes);
// For the log, which shows what arrived: valid UTF-8 with every byte that is
// not part of a well-formed sequence written as "\xHH".
std::string EscapeInvalidUtf8(std::string_view bytes);
// The longest start of a UTF-8 text that fits `maxBytes` without cutting a
// character (a field of a peer with a byte limit, a file name).
std::string Utf8Prefix(std::string_view utf8, std::size_t maxBytes);
// UTF-8 to Windows-1252 for peers that speak the code page; characters it
// lacks become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace zorv
