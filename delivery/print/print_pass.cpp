#include "delivery/print/print_pass.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/job/record_delivery.h"
#include "core/job/variable_engine.h"
#include "delivery/print/print_output.h"
#include "delivery/print/print_sorting.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/output/output_assembly.h"
#include "jobengine/analysis/page_lists.h"
#include "jobengine/output/print_helpers.h"
#include "core/tools/pdf_steps.h"

namespace zorv {
namespace {

// What tells the print list and the reduced printer output apart.
struct PrintListKind {
  bool Reduced;
  TextSetting SortOn;
  int SortProbeReason, SortKeyReason, RecordReason;  // reasons of the form readings
  int AttachmentKind;                                // of CollectExtraAttachments
  LinesSetting Attachments;                          // extra PDF files printed with the record
  std::string_view OutputEnding;                     // of the record's PDF, after the document name
  std::string_view NoOutputLine;                     // a multi-drop record without attachments
  std::string_view Suffix;                           // of the log line and the print title
  std::string_view RowInfo;                          // of row 48, after the printer
  std::vector<PrintRecord> CommandLists::*List;
};

const PrintListKind kPrintList{false,
                               S::SortOn1_Text,
                               10,
                               11,
                               12,
                               2,
                               S::PrintAttachmentsMD_Lines,
                               ".pdf",
                               "No attachments found Multi Drop",
                               "",
                               " (all pages for the current form)",
                               &CommandLists::PrintCommandList};

const PrintListKind kReducedList{true,
                                 S::SortOn2_Text,
                                 13,
                                 14,
                                 15,
                                 3,
                                 S::PrintAttachmentsRPO_Lines,
                                 " (No Fax or E-Mail).pdf",
                                 "No attachments found Reduced Printer Output",
                                 " (No Fax or E-Mail or Forced Print)",
                                 " (no Fax/E-Mail or Forced Print)",
                                 &CommandLists::ReducedPrintCommandList};

std::string Temp(const Process& rt, const JobState& job, std::string_view name) {
  return JoinPath(job.folders.PortTempFolder, name);
}
std::string WorkFile(const Process& rt, const JobState& job) { return Temp(rt, job, "temparchive.pdf"); }
// A file of the job named after its document; the name keeps its ending
// within the length a file name may have.
std::string DocumentFile(const Process& rt, const JobState& job, std::string_view ending) {
  return Temp(rt, job, FittedFileName(SafeFolderName(job.identity.JobDescription), ending));
}

std::string PageListText(const std::vector<int>& pages) {
  std::string text;
  for (int page : pages) text += std::to_string(page) + "\t";
  return text;
}

std::string FormField(const Process& rt, const JobState& job) { return job.CurrentForm + "/" + job.CurrentLanguage; }

// An overlay named by a setting: a relative path counts from the program folder.
std::string OverlayFile(const Process& rt, const std::string& named) {
  std::string path = LocalPath(rt, Trim(named));
  if (!path.empty() && path[0] != '/') path = JoinPath(rt.folders.ProgramFolder, path);
  return path;
}

class RecordPrinter {
 public:
  RecordPrinter(Runtime& rt, const PrintListKind& kind, const PrintRecord& record)
      : rt_(rt),
        kind_(kind),
        r_(record),
        entry_(record.Printer),
        entryText_(PrinterEntryText(record.Printer)),
        printer_(CleanPrinterDisplayName(entryText_)),
        copies_(record.Copies < 1 ? 1 : record.Copies) {}

  void Run() {
    JobState& job = rt_.job;
    LoadRecordValues(job, r_.Pages);
    if (!kind_.Reduced) WriteLog(rt_, "Printername=" + entryText_, LogDebug4);
    ReadForm(rt_, static_cast<int>(ToIntDef(r_.Form.substr(0, 2), 1)), r_.Language, kind_.RecordReason);
    const std::string pageList = PageListText(r_.Pages);
    delivery_.ExtraAttachments = Expand(CollectExtraAttachments(rt_, rt_.job, pageList, kind_.AttachmentKind));
    // Nothing is left when every page of the record carried barcodes to take out.
    const std::string ranges = PageListToRanges(rt_, rt_.job, r_.Pages);
    if (Trim(ranges).empty()) return;
    RunPdfStep(rt_, rt_.job, CatRequest({JobPdfPath(rt_, rt_.job)}, PageSpans(ranges), WorkFile(rt_, rt_.job)));
    MakeOutput();
    if (!FileExists(Output()) && entry_.AttachmentsOnly) {
      WriteLog(rt_, kind_.NoOutputLine, LogNormal);
      return;
    }
    WriteLog(rt_,
             " - Print page(s) " + PageListToCsv(rt_, rt_.job, pageList) + " on \"" + FirstChars(entryText_, 255) + "\"" +
                 std::string(kind_.Suffix),
             LogDebug1);
    job.PageHasNoDestination = false;
    const std::string title = job.identity.JobDescriptionPlain + std::string(kind_.Suffix);
    bool mainPrint = true;
    if (!kind_.Reduced)
      for (int k = 1; k <= 3; ++k)
        if (PrintCopy(k) && !KeepsMainPrint(entry_)) mainPrint = false;
    if (mainPrint)
      PrintOne(title, Output(), printer_ + std::string(kind_.RowInfo));
  }

  std::string Output() const { return DocumentFile(rt_, rt_.job, kind_.OutputEnding); }

 private:
  std::string Expand(std::string_view text) { return ApplyVariables(rt_, rt_.job, text, rt_.job.identity.JobOwnerLower); }

  void MakeOutput() {
    const Settings& s = rt_.settings;
    OutputRequest request;
    request.SourcePdf = WorkFile(rt_, rt_.job);
    request.TargetPath = Output();
    request.TargetExpanded = true;  // a document name is no template
    request.FirstPageLetterhead = StripDoubleQuotes(r_.Letterhead1);
    request.FollowingPagesLetterhead = StripDoubleQuotes(r_.Letterhead2);
    request.LastPageLetterhead = StripDoubleQuotes(r_.Letterhead3);
    request.EncryptionText = "128 Bit Encryption";
    request.AllowPrint = request.AllowCopy = request.AllowAdd = request.AllowChange = true;
    request.RotationMode = 1;
    request.AppendSeparate = true;
    if (entry_.Attachments || entry_.AttachmentsOnly) {
      request.ExtraAttachments = delivery_.ExtraAttachments;
      for (const std::string& line : s.lines(kind_.Attachments)) request.ExtraAttachments += "\r\n" + line;
      request.AttachmentsOnly = entry_.AttachmentsOnly;
    }
    RemoveFile(Output());
    ProcessSingle(rt_, rt_.job, request);
  }

  // Copy k with its overlay; false when it was not asked for or its overlay is missing.
  bool PrintCopy(int k) {
    if (!WantsCopy(entry_, k)) return false;
    VariableOptions forPath;
    forPath.ValuesForFileName = true;
    const TextSetting setting = TextSetting::Named("Copy" + std::to_string(k) + ".Text");
    const std::string named = StripDoubleQuotes(
        ApplyVariables(rt_, rt_.job, rt_.settings.text(setting), rt_.job.identity.JobOwnerLower, forPath));
    if (Trim(named).empty()) return false;
    const std::string overlay = OverlayFile(rt_, named);
    if (overlay.empty() || !FileExists(overlay)) return false;
    const std::string n = std::to_string(k);
    const std::string copy = DocumentFile(rt_, rt_.job, " copy #" + n + ".pdf");
    RemoveFile(copy);
    RunPdfStep(rt_, rt_.job, OverlayRequest(Output(), WatermarkOperation(rt_.settings), overlay, copy));
    PrintOne(rt_.job.identity.JobDescriptionPlain + " (Copy #" + n + ")", copy,
             printer_ + " (copy #" + n + ")");
    RemoveFile(copy);
    return true;
  }

  PrintJob Job(const std::string& title, const std::string& pdf) const {
    PrintJob job;
    job.Printer = entry_.Name;
    job.UserPrinter = entry_.UserPrinter;
    job.Tray = entry_.Tray;
    job.Title = title;
    job.Copies = copies_;
    job.Pdf = pdf;
    return job;
  }

  // One printed output with its attachment prints, archive copy and row.
  void PrintOne(const std::string& title, const std::string& pdf, const std::string& rowInfo) {
    const PrintTaken taken = PrintThroughTool(rt_, rt_.job, Job(title, pdf));
    PrintAttachments(title);
    if (!taken.Taken) {
      WritePrintErrorRow(rt_, rt_.job, FormField(rt_, rt_.job), printer_, taken.Reason, rt_.job.OutputPageCount);
      return;
    }
    KeepPrintArchiveCopy(rt_, rt_.job, pdf);
    WritePrintedRow(rt_, rt_.job, FormField(rt_, rt_.job), rowInfo, rt_.job.OutputPageCount);
  }

  // The extra PDF files, each as a job of its own, when they could not be
  // appended to the output.
  void PrintAttachments(const std::string& title) {
    if (rt_.job.AttachmentsMerged) return;
    const bool tray = !entry_.Tray.empty() || entry_.Name.find("~T") != std::string::npos;
    if (!(entry_.Attachments || entry_.AttachmentsOnly || !tray)) return;
    for (const std::string& line : rt_.settings.lines(kind_.Attachments)) {
      const std::string file = LocalPath(rt_, Trim(StripDoubleQuotes(line)));
      if (file.empty()) continue;
      const PrintTaken taken = PrintThroughTool(rt_, rt_.job, Job(title, file));
      if (!taken.Taken)
        WritePrintErrorRow(rt_, rt_.job, FormField(rt_, rt_.job), printer_, taken.Reason, rt_.job.OutputPageCount);
    }
  }

  Runtime& rt_;
  const PrintListKind& kind_;
  const PrintRecord& r_;
  const PrinterEntry& entry_;
  const std::string entryText_;  // as the log shows it
  const std::string printer_;    // as the rows name it
  const int copies_;
  RecordDelivery delivery_;
};

PassResult RunPrintList(Runtime& rt, const PrintListKind& kind) {
  std::vector<PrintRecord>& list = rt.job.lists.*kind.List;
  if (rt.brand.BrandMode == BrandKind::Invoice) list.clear();
  PassResult result;
  if (list.empty()) return result;
  SortPrintRecords(rt, list, kind.SortOn, kind.SortProbeReason, kind.SortKeyReason);
  const std::vector<PrintRecord> records = list;
  for (const PrintRecord& record : records) {
    result.RecordTaken = true;
    RecordPrinter printer(rt, kind, record);
    printer.Run();
    RemoveFile(WorkFile(rt, rt.job));
    RemoveFile(printer.Output());
  }
  return result;
}

}  // namespace

PassResult PrintPass(Runtime& rt) { return RunPrintList(rt, kPrintList); }

PassResult ReducedPrintPass(Runtime& rt) { return RunPrintList(rt, kReducedList); }

}  // namespace zorv
