// A dropped Word document (.doc) read for the Voice page: its plain text by
// AbiWord (`abiword --to=txt`), its summary fields by libgsf.
#pragma once

#include <string>

namespace zorv {

// The document's text with CR LF line ends; empty when AbiWord cannot read
// it. AbiWord works on a copy in a folder of its own, so the dropped file's
// name is never one of its arguments.
std::string ReadWordDocumentText(const std::string& path);
// The text as the Voice page reads it: summary lines, then the body.
std::string WordDocumentForSpeech(const std::string& path);

}  // namespace zorv
