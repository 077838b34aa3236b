#include <string>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/tables/users_table.h"
#include "delivery/print/print_output.h"
#include "delivery/print/print_pass.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/analysis/printer_selection.h"
#include "jobengine/conversion/raw_print_spool_file.h"
#include "jobengine/analysis/user_printer_placeholders.h"
#include "platform/print/queue_info.h"

namespace zorv {
namespace {

// An item of the user printer list: placeholder n is the job user's printer
// n of the users table, any other item a printer name.
std::string ItemPrinter(const Process& rt, JobState& job, const std::string& item) {
  for (int n = 1; n <= 4; ++n)
    if (item == UserPrinterPlaceholder(n))
      return Trim(GetUserField(rt.users, job.identity.JobOwnerLower, job.identity.JobOwnerLower,
                               n == 1 ? "printer" : "printer" + std::to_string(n)));
  return Trim(item);
}

void PrintRaw(const Process& rt, JobState& job, const std::string& printer) {
  WriteLog(rt, " - Print All RAW data on \"" + printer + "\"", LogDebug1);
  // Printer names may be the descriptions the printer lists show.
  const std::string queue = print::FindQueueByNameOrInfo(printer).value_or(printer);
  const RawPrintOutcome sent = RawPrintSpoolFile(job, queue, rt.brand.DisplayName + " redirect print job");
  if (!sent.Succeeded) {
    WritePrintErrorRow(rt, job, "ALL", printer, sent.Error, job.DocumentPageCount);
    return;
  }
  KeepPrintArchiveCopy(rt, job, JobPdfPath(rt, job));
  WritePrintedRow(rt, job, "ALL", printer + " (all pages (RAW))", job.DocumentPageCount);
}

void PrintPdf(const Process& rt, JobState& job, const std::string& printer) {
  WriteLog(rt, " - Print All pages on \"" + printer + "\"", LogDebug1);
  const std::string copy = JoinPath(job.folders.PortTempFolder, rt.brand.DisplayName + " Redirect.pdf");
  if (!CopyFileOver(JobPdfPath(rt, job), copy)) {
    WritePrintErrorRow(rt, job, "ALL", printer, "the job's PDF could not be copied", job.DocumentPageCount);
    return;
  }
  const PrintTaken taken =
      PrintThroughTool(rt, job, printer, job.identity.JobDescriptionPlain + " (Redirected Print)", 1, copy);
  if (taken.Taken) {
    KeepPrintArchiveCopy(rt, job, copy);
    WritePrintedRow(rt, job, "ALL", printer + " (all pages)", job.DocumentPageCount);
  } else {
    WritePrintErrorRow(rt, job, "ALL", printer, taken.Reason, job.DocumentPageCount);
  }
  RemoveFile(copy);
}

}  // namespace

// The whole job to each checked user printer: the print data as received
// for PCL, else the job's PDF without letterheads. Not records of a list:
// a run is not "taken" by them.
PassResult UserPrinterPass(Runtime& rt) {
  for (const std::string& item : CheckedPrinterListItems(rt, S::PDFSelectedStd_Text)) {
    const std::string printer = ItemPrinter(rt, rt.job, item);
    rt.job.PageHasNoDestination = false;
    if (printer.empty()) {
      WriteLog(rt, " - No printer for \"" + item + "\"", LogDebug1);
      continue;
    }
    if (rt.job.identity.PclData) PrintRaw(rt, rt.job, printer);
    else PrintPdf(rt, rt.job, printer);
  }
  return {};
}

}  // namespace zorv
