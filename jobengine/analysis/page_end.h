// The end of a page in command detection: lookups, the page's form run, its
// post-processing code, carry-over by REP, and its destinations filed into
// the command lists.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// The blank-separated words of the printer comment tokens.
std::vector<std::string> CommentWords(const Process& rt, const JobState& job);
// The page's lists as its post-processing code (E, F, N, P, ... or b1...) says.
void ApplyPostProcessingCode(const Process& rt, JobState& job);
// Runs at the end of page `page` (the page being analysed).
void EndOfPage(Runtime& rt, int page);

// The invoice brand's client address of a document identifier.
std::string InvoiceClientAddress(std::string_view identifier);

}  // namespace zorv
