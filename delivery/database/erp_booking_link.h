// The accounting link: the archived PDF stored as the document of its
// booking in the accounting database.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

void LinkDocumentToErpBooking(const Process& rt, JobState& job, const std::string& documentPath,
                              const std::vector<std::string>& items, const std::string& rest, bool flag);

}  // namespace zorv
