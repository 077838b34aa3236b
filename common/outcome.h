// How a failure travels, in every layer of the system:
//
// - A step whose caller must act on its failure returns what happened: an
//   Outcome, or a richer result of its own that says why in words
//   (ToolResult, an std::optional whose absence the caller reports). It never
//   leaves a flag or an error text in a shared object for someone to look up
//   later.
// - Code throws only for what its caller cannot be expected to handle: a
//   library's error, a file that cannot be written, a value that breaks the
//   rules of its format. Nothing on the way up catches such an exception to
//   carry on, unless it returns a result that takes it in (the in-process
//   tools turn what they caught into their outcome).
// - One boundary catches what is left: the stage guard around each stage of
//   a job and each delivery pass (core/stage_guard.h). It turns the throw into
//   the stage's Outcome, writes row 84 with the stage and the reason, and the
//   job goes on to its end; a job that wrote a row 84 exits non-zero. Outside
//   a job, start-up and the programs' main() are that boundary.
// - A step a job can do without may catch its own failure and carry on, but
//   never silently: it writes the reason as a line of the job log (at the
//   level of the step's other lines) and goes on. Only these places do:
//   - OCR (jobengine/analysis/ocr_document.cpp): a text test that reads
//     nothing, a page not recognised, a layer not made or merged; the job
//     keeps its PDF without that text.
//   - Barcodes stamped (jobengine/output/barcode_stamping.cpp): a page size
//     or label text not read, a stamp not made; the document goes on as it was.
//   - Barcodes read (jobengine/analysis/barcode_reading.cpp): the analysis
//     goes on with the barcodes read so far.
//   - Page orientations (jobengine/analysis/page_orientations.cpp): pages
//     that cannot be measured are not turned.
//   - The console's colours and words (jobengine/analysis/document_analysis.cpp):
//     only the console's view goes without this job.
//   - A look-up column (jobengine/analysis/page_lookups.cpp) or a users-table
//     field (delivery/mail/mail_recipients.cpp) that cannot be read stays
//     empty, as an empty value in the data would.
//   - A statement of a SQL script (delivery/database/sql_job_step.cpp): the
//     script goes on with its next statement.
//   - The XLS export (delivery/archive/xls_export.cpp): the other archive
//     files do not depend on it.
//   - The administrator's alert mail (delivery/mail/admin_notification.cpp):
//     the row it tells of is already in the log.
//   - The run-as account (core/startup/run_as.cpp): the job runs under its
//     own account.
//   - The job's temporary files at its end (core/startup/shutdown.cpp): the
//     next clean-up of the port folder takes them.
// - Not a failure dropped: a destructor that cannot finish or roll back (no
//   one is left to tell: what matters is finished before), a parse that tries
//   one form before another, and a thread that cannot be had (the work runs
//   on the calling thread).
#pragma once

#include <string>
#include <utility>

namespace zorv {

// What became of a step: empty when it went well, else why not, in words for
// a log line or a row ("no page in the job's data").
struct Outcome {
  std::string Failure;

  bool failed() const { return !Failure.empty(); }
  static Outcome Failed(std::string why) { return Outcome{why.empty() ? "failed" : std::move(why)}; }
};

}  // namespace zorv
