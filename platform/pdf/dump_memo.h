// Data dumps already made in this process, by the document's content: a job
// asks for the page count of one document several times (its PDF, then byte
// copies of it on the way to the output tray), and each dump walks every
// page. A dump is found again only for the same bytes (size and SHA-256) and
// the same password, so a file rewritten under its old name, however soon,
// is never answered from its earlier content. Only dumps that succeeded are
// kept: a failure is met again as it was.
#pragma once

#include <optional>
#include <string>

namespace zorv::pdf {

struct DumpKey {
  std::size_t Size = 0;
  std::string Digest;  // SHA-256 of the bytes
  std::string Password;
};

bool operator==(const DumpKey& a, const DumpKey& b);

DumpKey DumpKeyOf(const std::string& bytes, const std::string& password);

std::optional<std::string> RememberedDump(const DumpKey& key);
void RememberDump(const DumpKey& key, const std::string& dump);

}  // namespace zorv::pdf
