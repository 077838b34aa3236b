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

void PrintRaw(Runtime& rt, const std::string& printer) {
  WriteLog(rt, " - Print All RAW data on \"" + printer + "\"", LogDebug1);
  // Printer names may be the descriptions the printer lists show.
  const std::string queue = print::FindQueueByNameOrInfo(printer).value_or(printer);
  const RawPrintOutcome sent = RawPrintSpoolFile(rt, queue, rt.brand.DisplayName + " redirect print job");
  if (!sent.Succeeded) {
    WritePrintErrorRow(rt, rt.job, "ALL", printer, sent.Error, rt.job.DocumentPageCount);
    return;
  }
  KeepPrintArchiveCopy(rt, JobPdfPath(rt));
  WritePrintedRow(rt, rt.job, "ALL", printer + " (all pages (RAW))", rt.job.DocumentPageCount);
}

void PrintPdf(Runtime& rt, const std::string& printer) {
  WriteLog(rt, " - Print All pages on \"" + printer + "\"", LogDebug1);
  const std::string copy = JoinPath(rt.job.folders.PortTempFolder, rt.brand.DisplayName + " Redirect.pdf");
  if (!CopyFileOver(JobPdfPath(rt), copy)) {
    WritePrintErrorRow(rt, rt.job, "ALL", printer, "the job's PDF could not be copied", rt.job.DocumentPageCount);
    return;
  }
  const PrintTaken taken =
      PrintThroughTool(rt, printer, rt.job.identity.JobDescriptionPlain + " (Redirected Print)", 1, copy);
  if (taken.Taken) {
    KeepPrintArchiveCopy(rt, copy);
    WritePrintedRow(rt, rt.job, "ALL", printer + " (all pages)", rt.job.DocumentPageCount);
  } else {
    WritePrintErrorRow(rt, rt.job, "ALL", printer, taken.Reason, rt.job.DocumentPageCount);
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
    if (rt.job.identity.PclData) PrintRaw(rt, printer);
    else PrintPdf(rt, printer);
  }
  return {};
}

}  // namespace zorv
