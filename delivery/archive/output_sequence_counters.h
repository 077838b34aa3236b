// Numbered names of hand-over files that other programs pick up by polling
// a folder: print jobs of a port, print jobs for a user's client viewer,
// MAPI hand-over folders and voice jobs. Each name ends in a zero-padded
// number kept in a ".cnt" file beside the names it gives out; the file is
// read, counted on and written under an exclusive lock, so two processes
// never draw the same number.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// A counter file that cannot be read or written: no number is given out.
struct CounterError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The next number of the counter file, `width` digits wide: a missing file
// or one that holds no number counts as 0, and after the largest number of
// the width (or a value above it) comes 1. The file then holds exactly the
// padded text. Throws CounterError.
std::string NextCounterValue(const std::string& counterFile, int width);

// "<program folder>zorvprint/<port>" + 6 digits.
std::string NextPortPrintJobName(const Process& rt, JobState& job);
// "00000" + 8 digits: the folder name of a MAPI hand-over job of the job user.
std::string NextMapiMailFolderName(const Process& rt, JobState& job);
// "<program folder>zorvvoice/<digit>-<port>" + 6 digits; the digit is
// `priorityIndex` + 1 (0 "Highest" .. 4 "Lowest"), 3 for -5 to -1.
std::string NextVoiceJobName(const Process& rt, JobState& job, int priorityIndex);
// "<user folder>/Print/" + 6 digits for the job user; the folder is made.
std::string NextUserPrintJobName(const Process& rt, JobState& job);
// The same for the user whose folder `userFolder` names: only a plain
// folder name of an existing folder under the user-data root; anything
// else draws from the job user's counter.
std::string NextNamedUserPrintJobName(const Process& rt, JobState& job, std::string_view userFolder);

// The name of the job owner's next archived fax copy: faxcounter.txt in the
// owner's "Temporary Documents" is advanced under its lock (also when no
// copy is kept) and the name is "<that folder>/<number><extension>". Empty
// when ArchiveFiles is off, the job has no owner or the counter cannot be
// written (logged).
std::string NextFaxCopyName(const Process& rt, JobState& job, std::string_view extension);

}  // namespace zorv
