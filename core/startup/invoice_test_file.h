// The invoice brand's test file beside the program: line 1 the recipient,
// then the mail account's user, password and host for test runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// Its lines without their line ends; nullopt when there is no such file.
std::optional<std::vector<std::string>> InvoiceTestFileLines(const Process& rt);

}  // namespace zorv
