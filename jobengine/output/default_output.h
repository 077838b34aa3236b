// How a job ends: the "Nothing to process!" row for a document that named a
// form but reached no pass, the default output of a document without a
// destination into the user's output tray, and the clean-up of the job's
// working files. Each stage tests its own condition, so the pipeline calls
// the three in order.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// The letterhead folder of a paper tray: 3 "Paper in Rear Tray", 4 "Paper in
// Manual Feed", 5..20 "Paper in Tray <n>", any other "Paper in Front Tray".
std::string TrayFolderName(int jobTray);

// The end decision. When the document named a form but no pass took a
// record: the job's PDF copied to the next print archive file (with
// ArchiveFiles) and row 76; the document has found its end. When it named no
// form and no pass took a record, it has no destination. Otherwise what the
// analysis found holds (PageHasNoDestination, PageAlsoPrinted). True when
// the document goes to the default output.
bool LogNothingToProcess(const Process& rt, JobState& job, bool formNamed, bool recordTaken);

// The default output of a document without a destination: the job's
// PDF with the letterheads of its tray appended to the user's
// "Output Tray/Output.pdf" (appends of several jobs are serialised, none is
// lost), a dated copy in "Temporary Documents" (numbered when another job
// took that name), rows 77 and 91; row 84 when the copy or the append failed.
// The two folders written here are made again when they have gone.
void DefaultOutput(const Process& rt, JobState& job);

// The end of every job: the job's PDF and page files removed, the closing line; a
// resubmitted PDF ("AutoProcess1") and its ".txx" removed. Ending the
// process stays with start-up.
void EndOfJob(const Process& rt, JobState& job);

}  // namespace zorv
