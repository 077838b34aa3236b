// Clear Log: the Log page emptied, its job list kept as a dated archive
// beside the others or dropped.
#pragma once

#include <chrono>
#include <string>

#include "console/console_session.h"

namespace zorv {

// `folder`/zorvlog yyyy-mm-dd hh-nn-ss.txt for `when` (local time); a name
// already taken gets " (2)", " (3)" … before ".txt".
std::string DatedLogArchiveName(std::chrono::system_clock::time_point when, int attempt);

// Moves `file` to the first free dated name in `folder`; never replaces an
// archive. The name used, or empty when the file could not be moved.
std::string ArchiveJobLogFile(const std::string& file, const std::string& folder,
                              std::chrono::system_clock::time_point when);

// The CLearLog button: asks, archives or deletes the job list, empties the
// Log page's lists and counters (the Home page's stay).
void ClearJobLog(ConsoleSession& session);
// The Log page's tabs switched: Clear Log offered exactly while the list has rows.
void OfferClearLogByRows(ConsoleSession& session);

}  // namespace zorv
