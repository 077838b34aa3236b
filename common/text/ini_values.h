// Values of INI files as this system writes them: a value that would not
// read back unchanged (line breaks, TABs or other control characters, blanks
// at either end, a leading double quote) stands in double quotes with the
// backslash escapes \\ \" \n \r \t and \xHH. Shared by the settings stores
// and the hand-over files kept as INI text (fax queue jobs, the gateway's
// settings).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zorv {

std::string EncodeIniValue(std::string_view value);
// The value of a key as it stands after "=" (blanks around it ignored).
std::string DecodeIniValue(std::string_view raw);

// The raw values of one section of an INI text, by lower-case key (the first
// of a key written twice wins). Takes a UTF-8 mark, CR LF and LF; lines
// starting ';' or '#' are comments; the section name is matched in any case.
std::map<std::string, std::string> ReadIniSection(std::string_view text, std::string_view section);

}  // namespace zorv
