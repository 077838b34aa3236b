#include "core/startup/invoice_test_file.h"

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"

namespace zorv {

std::optional<std::vector<std::string>> InvoiceTestFileLines(const Process& rt) {
  std::optional<std::string> text =
      ReadWholeFile(JoinPath(rt.folders.ProgramFolder, names::InvoiceTestAddressFileName));
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string rest = *text; !rest.empty();) {
    std::string line = SplitFirst(rest, "\n");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace zorv
