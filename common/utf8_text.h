// Code-point access to UTF-8 text, and Windows-1252 for files migrated from
// Windows.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// The code point at byte `pos`; `length` receives its byte count (at least 1).
// A malformed byte reads as itself (Latin-1), so every text can be walked.
char32_t DecodeUtf8At(std::string_view text, std::size_t pos, std::size_t& length);
void AppendUtf8(std::string& out, char32_t c);
// As AppendUtf8, but control characters, surrogates and values beyond
// U+10FFFF are left out (text read from documents).
void AppendPrintableUtf8(std::string& out, char32_t c);
char32_t FoldCase(char32_t c);   // lower case
char32_t UpperCase(char32_t c);
bool IsValidUtf8(std::string_view bytes);
// Windows-1252 bytes to UTF-8 (0x80 is "€").
std::string Cp1252ToUtf8(std::string_view bytes);
// Text from a stored file: UTF-8 as it is, else read as Windows-1252.
std::string StoredTextToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252 for peers that speak the code page; characters it
// lacks become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

}  // namespace zorv
