// The records file in the text form used inside the program (UTF-8).
#pragma once

#include <string>
#include <vector>

namespace zorv {

// Leaves a UTF-8 file as it is; a file in the single-byte encoding the
// extractor was asked for (an ISO 8859 part, lower or upper case) is
// rewritten as UTF-8, Windows-1252 standing in for an unknown encoding.
void ConvertRecordsToUtf8(const std::string& path, const std::string& encoding);
// Records text in the extractor's encoding made UTF-8 in place, as above;
// false when it was UTF-8 already.
bool ConvertRecordTextToUtf8(std::string& text, const std::string& encoding);
// The same for records text in pieces of whole lines: each piece becomes its
// part of what the text put together would become.
bool ConvertRecordTextToUtf8(std::vector<std::string>& pieces, const std::string& encoding);

}  // namespace zorv
