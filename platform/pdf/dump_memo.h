// Data dumps already made in this process, by the document's content: a job
// asks for the page count of one document several times (its PDF, then byte
// copies of it on the way to the output tray), and each dump walks every
// page. A dump is found again only for the same bytes (size and SHA-256) and
// the same password, so a file rewritten under its old name, however soon,
// is never answered from its earlier content. Only dumps that succeeded are
// kept: a failure is met again as it was. Only documents whose pages cost
// more to walk than their bytes to hash are kept (many pages, few bytes a
// page), and bytes are hashed only when a kept document has their size: a
// large scan is dumped as it always was, at no extra cost.
#pragma once

#include <optional>
#include <string>

namespace zorv::pdf {

// The dump remembered for these bytes opened with this password.
std::optional<std::string> RememberedDump(const std::string& bytes, const std::string& password);

// Remembers the dump of a document of `pages` pages when it is worth it.
void RememberDump(const std::string& bytes, const std::string& password, std::size_t pages, const std::string& dump);

}  // namespace zorv::pdf
