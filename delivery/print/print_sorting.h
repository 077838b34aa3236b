// The order in which a print list is printed: when the form of one of its
// records sets a sort text (SortOn1 for the print list, SortOn2 for the
// reduced printer output), every record is keyed by that text expanded with
// its own values, and the list is sorted on the keys.
#pragma once

#include <vector>

#include "core/runtime.h"

namespace zorv {

// Clears the captured values and fills them from the record's pages, later
// pages replacing earlier values.
void LoadRecordValues(JobState& job, const std::vector<int>& pages);

// Sorts `list` in place. `probeReason` and `keyReason` are the form readings'
// reasons while the sort text is looked for and while the keys are made.
// Keys are the first 40 characters of the trimmed text, folded to lower case
// by a fixed rule (a job has no user locale); equal keys keep list order.
void SortPrintRecords(Runtime& rt, std::vector<PrintRecord>& list, TextSetting sortOn, int probeReason,
                      int keyReason);

}  // namespace zorv
