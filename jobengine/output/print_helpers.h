// Small helpers of the print passes: a printer entry without its
// decorations, and the next name of a printed copy kept in the user's folder.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The entry cut before the first " [", " ~", "[" and "~", in that order:
// "Office printer [up][1]" -> "Office printer".
std::string CleanPrinterDisplayName(std::string_view entry);

// <user folder>/Temporary Documents/printcounter<NN>.txt, NN the last two
// characters of the job's port name; empty without a user folder.
std::string PrintCounterFile(const Process& rt, const JobState& job);

// Advances the counter file (a missing or unreadable number restarts at 1)
// and sets PrintArchiveName to <counter folder>/<NN><number>.pdf, or to
// empty when ArchiveFiles is off (the counter has advanced all the same).
void NextPrintArchiveName(const Process& rt, JobState& job);

}  // namespace zorv
