#include "core/runtime.h"
#include "delivery/archive/archive_pass.h"

#include <filesystem>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/job/record_delivery.h"
#include "core/job/variable_engine.h"
#include "delivery/archive/archive_follow_ups.h"
#include "delivery/archive/ftp_destination.h"
#include "delivery/archive/xml_form_export.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/output/ftp_staging.h"
#include "jobengine/output/output_assembly.h"
#include "jobengine/analysis/page_lists.h"
#include "jobengine/paths/safe_path_name.h"
#include "core/tools/pdf_steps.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryDoc = "(temporary doc).pdf";

std::string PageListText(const std::vector<int>& pages) {
  std::string text;
  for (int page : pages) text += std::to_string(page) + "\t";
  return text;
}

std::string Expand(const Process& rt, JobState& job, std::string_view text) {
  return ApplyVariables(rt, job, text, job.identity.JobOwnerLower);
}

std::string ArchiveWorkFile(const Process& rt, const JobState& job) {
  return job.folders.PortTempFolder + "/temparchive.pdf";
}

long long FileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<long long>(size);
}

// %pdf%, %tif% and %xml% name the stored file; %xpdf% is the file as hex text.
std::string WithFilePlaceholders(const Process& rt, const JobState& job, std::string text, const std::string& target) {
  for (const char* placeholder : {"%pdf%", "%tif%", "%xml%"}) ReplaceAllIgnoreCase(text, placeholder, target);
  ReplaceAllIgnoreCase(text, "%xpdf%", job.FileHexText);
  return text;
}

void LogLetterheads(const Process& rt, const ArchiveRecord& r) {
  if (!r.Letterhead1.empty() && r.Letterhead1 == r.Letterhead2) {
    WriteLog(rt, " - Use watermark \"" + r.Letterhead1 + "\" for all pages", LogDebug2);
    return;
  }
  if (!r.Letterhead1.empty()) WriteLog(rt, " - Use watermark \"" + r.Letterhead1 + "\" for first page", LogDebug2);
  if (!r.Letterhead2.empty())
    WriteLog(rt, " - Use watermark \"" + r.Letterhead2 + "\" for pages 2 and higher", LogDebug2);
}

// Uploads the staged file of an FTP target; false (with its error row) when
// the upload failed, the staged file then stays for a later try.
bool Upload(const Process& rt, JobState& job, const ArchiveStep& step, const std::string& target) {
  if (!IsFtpAddress(target)) return true;
  const std::string error = UploadFtp(rt, FtpStagingPath(rt, target), target);
  if (error.empty()) return true;
  WriteArchiveRow(rt, job, RecordError, target + " (" + error + ")", step.Subject, "Error");
  return false;
}

void DataExportRecord(Runtime& rt, const ArchiveRecord& r, ArchiveStep& step) {
  if (Trim(step.Subject).empty()) step.Subject = rt.job.identity.JobDescription;
  const std::string staged = FtpStagingPath(rt, step.Target);
  try {
    if (IsFtpAddress(step.Target)) RemoveFile(staged);
    ProcessXmlForm(rt, staged, r.Form, r.Language, PageListText(r.Pages), "", false);
  } catch (const std::exception& e) {
    WriteArchiveRow(rt, rt.job, RecordError, step.Target + " (" + e.what() + ")", step.Subject, "Error");
    return;
  }
  if (!FileExists(staged)) {
    WriteArchiveRow(rt, rt.job, RecordError, step.Target + " (no export was written)", step.Subject, "Error");
    return;
  }
  if (!Upload(rt, rt.job, step, step.Target)) return;
  const std::string kind = ProgramKind(step.Program);
  if (kind != ".rtf" && kind != ".txt")
    WriteArchiveRow(rt, rt.job, RecordXmlSaved, FtpStagingPath(rt, SafePathName(step.Target)), step.Subject, "Saved");
  if (!Trim(step.Program).empty()) DataExportFollowUp(rt, rt.job, step);
}

void DocumentRecord(const Process& rt, JobState& job, const ArchiveRecord& r, RecordDelivery& delivery,
                    ArchiveStep& step) {
  const Settings& s = rt.settings;
  SettingOverrides& own = delivery.overrides;
  const bool tiff = ToLower(step.Target.substr(step.Target.size() - 4)) == ".tif";
  std::string target = step.Target.substr(0, step.Target.size() - 4) + (tiff ? std::string(kTemporaryDoc) : ".pdf");
  if (Trim(s.text(S::PDFOwnerPassword1_Text)).empty())
    own.set(S::PDFOwnerPassword1_Text, Trim(s.text(S::DefaultOwnerPassword_Text)));

  const std::string staged = FtpStagingPath(rt, target);
  const long long sizeBefore = FileSize(staged);
  OutputRequest request;
  request.SourcePdf = ArchiveWorkFile(rt, job);
  request.TargetPath = target;
  request.TargetExpanded = true;
  request.FirstPageLetterhead = r.Letterhead1;
  request.FollowingPagesLetterhead = r.Letterhead2;
  request.LastPageLetterhead = r.Letterhead3;
  request.StoreMode = r.Append ? 1 : 0;
  request.DocTitle = step.Subject;
  request.DocAuthor = s.text(S::PDFAuthor1_Text);
  request.DocSubject = s.text(S::PDFSubject1_Text);
  request.DocKeywords = s.text(S::PDFKeyWords1_Text);
  request.OpenPassword = s.text(S::PDFOpenPassWord1_Text);
  request.OwnerPassword = own.text(s, S::PDFOwnerPassword1_Text);
  request.EncryptionText = s.text(S::PDFEncryption1_Text);
  request.AllowPrint = s.checked(S::PDFAllowPrint1_Checked);
  request.AllowCopy = s.checked(S::PDFAllowCopy1_Checked);
  request.AllowAdd = s.checked(S::PDFAllowAdd1_Checked);
  request.AllowChange = s.checked(S::PDFAllowChange1_Checked);
  const bool written = ProcessSingle(rt, job, request);
  if (Trim(step.Subject).empty()) step.Subject = job.identity.JobDescription;
  if (!written || (r.Append && FileSize(staged) <= sizeBefore)) {
    WriteArchiveRow(rt, job, RecordError, target + " (the document was not written)", step.Subject, "Error");
    return;
  }

  if (r.Append) {
    if (Trim(Expand(rt, job, own.text(s, S::PDFOwnerPassword1_Text))).empty() &&
        !Trim(Expand(rt, job, s.text(S::PDFOpenPassWord1_Text))).empty())
      own.set(S::PDFOwnerPassword1_Text, Trim(s.text(S::DefaultOwnerPassword_Text)));
    job.OutputPageCount =
        DumpDataPageCount(rt, job, staged, Trim(Expand(rt, job, own.text(s, S::PDFOwnerPassword1_Text))));
  }

  if (tiff) {
    const std::string base = target.substr(0, target.size() - kTemporaryDoc.size());
    const std::string stagedTiff = FtpStagingPath(rt, base + ".tif");
    std::string pdfx = PdfxOption(s);
    RunTool(rt, job, tools::Ghostscript,
            "-q " + pdfx + (pdfx.empty() ? "" : " ") +
                "-dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFFitPage -sDEVICE=tiffg4 -dMaxStripSize=0 -dFillOrder=2 "
                "-sOutputFile#" +
                QuoteWindowsArgument(stagedTiff) + " " + QuoteWindowsArgument(staged));
    if (FileExists(stagedTiff)) {
      RemoveFile(staged);
      target = base + ".tif";
    } else {
      WriteLog(rt, "No TIFF was made of " + staged + "; the PDF stays", LogNormal);
    }
  }
  const bool isTiff = EndsWithIgnoreCase(target, ".tif");
  if (!Upload(rt, job, step, target)) return;
  WriteArchiveRow(rt, job, isTiff ? RecordArchiveTiff : RecordArchivePdf, SafePathName(FtpStagingPath(rt, target)),
                  step.Subject, "Saved");
  step.Target = target;
  DocumentFollowUp(rt, job, step);
}

void ArchiveRecordStep(Runtime& rt, const ArchiveRecord& r) {
  JobState& job = rt.job;
  ClearCapturedVariables(job);
  for (int page : r.Pages) LoadPageValues(job, page);
  ReadForm(rt, static_cast<int>(ToIntDef(r.Form.substr(0, 2), 1)), r.Language, 9);
  RecordDelivery delivery;
  delivery.PageList = PageListText(r.Pages);
  const std::string& pageList = delivery.PageList;
  // The record's extra files go nowhere in an archive; they are collected for their log lines.
  delivery.ExtraAttachments = Expand(rt, rt.job, CollectExtraAttachments(rt, rt.job, pageList, 1));

  const std::string ranges = PageListToRanges(rt, rt.job, r.Pages);
  if (Trim(ranges).empty()) return;
  RemoveFile(ArchiveWorkFile(rt, rt.job));
  RunPdfStep(rt, rt.job, CatRequest({JobPdfPath(rt, rt.job)}, PageSpans(ranges), ArchiveWorkFile(rt, rt.job)));
  WriteLog(rt,
           std::string(r.Append ? " - Store (Append) page(s) " : " - Store (Overwrite) page(s) ") +
               PageListToCsv(rt, rt.job, pageList) + " in document \"" + MaskFtpPassword(r.Target) + "\"",
           LogDebug1);
  LogLetterheads(rt, r);

  job.PageHasNoDestination = false;
  ArchiveStep step;
  step.Form = r.Form;
  step.Language = r.Language;
  step.Subject = Expand(rt, rt.job, rt.settings.text(S::PDFTitle1_Text));
  step.Target = r.Target;
  step.Program = r.Program;
  step.Parameters = WithFilePlaceholders(rt, rt.job, r.Parameters, r.Target);
  for (const std::string& argument : r.ParameterArguments)
    step.Arguments.push_back(WithFilePlaceholders(rt, rt.job, argument, r.Target));
  if (r.ExtraDocument) {
    step.ExtraDocumentTarget = r.ExtraDocument->Printer;
    step.Parameters = r.ExtraDocument->Printer + "\a" + std::to_string(r.ExtraDocument->Copies) + "\a" +
                      r.ExtraDocument->Tray;
  }
  const std::string kind = step.Target.size() >= 4 ? ToLower(step.Target.substr(step.Target.size() - 4)) : "";
  if (kind == ".pdf" || kind == ".tif") DocumentRecord(rt, rt.job, r, delivery, step);
  else DataExportRecord(rt, r, step);
}

}  // namespace

PassResult ArchivePass(Runtime& rt) {
  PassResult result;
  for (const ArchiveRecord& record : rt.job.lists.ArchiveCommandList) {
    result.RecordTaken = true;
    ArchiveRecordStep(rt, record);
    RemoveFile(ArchiveWorkFile(rt, rt.job));
  }
  return result;
}

}  // namespace zorv
