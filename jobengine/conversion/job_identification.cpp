#include "jobengine/conversion/job_identification.h"

#include <algorithm>
#include <future>
#include <vector>

#include "common/text/name_helpers.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/startup/command_line.h"
#include "core/startup/company_switch.h"
#include "core/log/job_log.h"
#include "core/startup/port_environment.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "jobengine/analysis/user_printer_placeholders.h"
#include "platform/print/queue_info.h"

namespace zorv {
namespace {

// Document types of the ERP link brand: the title's start names a form.
struct DocumentType {
  std::string_view prefix;
  std::string_view form;
};
constexpr DocumentType kDocumentTypes[] = {
    {"QUT1", "02"}, {"QUT2", "02"}, {"RDR1", "03"}, {"RDR2", "03"}, {"DLN1", "04"}, {"DLN2", "04"},
    {"INV1", "05"}, {"INV2", "05"}, {"POR1", "06"}, {"POR2", "06"}, {"CHO1", "07"}, {"JDT5", "08"},
    {"AGE1", "09"}, {"AGE2", "09"}, {"AGE3", "09"}, {"RIN", "10"},
};

void StripSeparators(std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\\' && c != '/') out += c;
  text.swap(out);
}

void SelectJobUser(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  SelectUser(rt, rt.job, job.JobOwnerLower);
  if (ToUpper(job.JobOwnerLower) == "GUEST") job.JobOwnerLower = job.JobMachine;
  job.VariablesOwner = SafeFolderName(job.JobOwnerLower);
}

std::string Field(int number) { return std::to_string(number); }

}  // namespace

std::string CleanJobTitle(std::string_view documentName) {
  std::string title(documentName);
  // Positions count characters, so a name with accented letters keeps them whole.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < title.size();) {
    starts.push_back(i);
    std::size_t len = 0;
    DecodeUtf8At(title, i, len);
    i += len;
  }
  const std::size_t n = starts.size();
  if (n > 5 && title[starts[n - 4]] == '.') title.resize(starts[n - 4]);
  else if (n > 5 && title[starts[n - 5]] == '.') title.resize(starts[n - 5]);
  ReplaceTextNoCase(title, "Microsoft Word - ", "");
  ReplaceTextNoCase(title, "Microsoft Excel - ", "");
  return title;
}

std::string PaperOptionOf(int paperSize) {
  switch (paperSize) {
    case 1: case 2: case 18: return " -sPAPERSIZE=LETTER";
    case 3: case 17: return " -sPAPERSIZE=11x17";
    case 4: return " -sPAPERSIZE=LEDGER";
    case 5: return " -sPAPERSIZE=LEGAL";
    case 8: return " -sPAPERSIZE=A3";
    case 11: return " -sPAPERSIZE=A5";
    case 12: case 42: return " -sPAPERSIZE=B4";
    case 13: return " -sPAPERSIZE=B5";
    default: return " -sPAPERSIZE=A4";
  }
}

int PaperSizeOfMedia(std::string_view mediaIn) {
  // The media option may list a size and a source; the first size counts.
  std::string media = ToLower(mediaIn);
  struct Size {
    std::string_view key;
    int number;
  };
  static constexpr Size kSizes[] = {
      {"letter", 1}, {"8.5x11", 1}, {"legal", 5}, {"8.5x14", 5}, {"ledger", 4}, {"tabloid", 3}, {"11x17", 3},
      {"a3", 8}, {"a4", 9}, {"a5", 11}, {"b4", 12}, {"b5", 13},
  };
  std::string rest = media;
  while (!rest.empty()) {
    std::string item = Trim(SplitFirst(rest, ","));
    // "iso_a4_210x297mm": the name is the second part of a self-describing name.
    std::string name = item;
    if (std::count(item.begin(), item.end(), '_') >= 2) {
      std::string tail = item;
      SplitFirst(tail, "_");
      name = SplitFirst(tail, "_");
    }
    for (const auto& s : kSizes)
      if (name == s.key) return s.number;
  }
  return 9;
}

int BinOfMediaSource(std::string_view sourceIn) {
  std::string source = ToLower(Trim(sourceIn));
  if (source.empty()) return 0;
  if (source == "manual" || source == "by-pass-tray" || source == "manualfeed" || source == "manual-feed") return 4;
  if (source == "rear") return 3;
  std::string digits;
  if (StartsWith(source, "tray")) digits = Trim(source.substr(4));
  else digits = source;
  if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);
  long long n = ToIntDef(digits, 0);
  return n > 0 && n < 100000 ? static_cast<int>(n) : 0;
}

int JobTrayOfBin(int bin) {
  if (bin == 15) bin = 0;
  return ((bin % 255) + 255) % 255;
}

namespace {

std::optional<PrinterRecord> DescribePrinter(const std::string& printer) {
  auto queue = print::DescribeQueue(printer);
  if (!queue) return std::nullopt;
  return PrinterRecord{queue->Info, queue->Location};
}

// The description asked for ahead, and for which printer.
struct DescriptionAhead {
  std::string printer;
  std::future<std::optional<PrinterRecord>> answer;
};

DescriptionAhead& Ahead() {
  static DescriptionAhead ahead;
  return ahead;
}

}  // namespace

void DescribePrinterAhead(const std::string& printer) {
  if (printer.empty() || ReadPortMonitorVariables().PrinterInfo) return;
  Ahead().printer = printer;
  Ahead().answer = std::async(std::launch::async, DescribePrinter, printer);
}

std::optional<PrinterRecord> ReadPrinterRecord(const std::string& printer) {
  // The port program passes the printer's texts along with the job.
  const PortVariables port = ReadPortMonitorVariables();
  if (port.PrinterInfo) return PrinterRecord{*port.PrinterInfo, port.PrinterLocation.value_or("")};
  if (Ahead().answer.valid() && Ahead().printer == printer) return Ahead().answer.get();
  return DescribePrinter(printer);
}

std::optional<SpoolerJobRecord> ReadSpoolerJobRecord() {
  const PortVariables port = ReadPortMonitorVariables();
  if (!port.Copies) return std::nullopt;
  SpoolerJobRecord r;
  r.MachineName = port.Machine;
  r.DocumentName = port.DocumentName;
  r.Copies = static_cast<int>(ToIntDef(*port.Copies, 1));
  r.DefaultSource = BinOfMediaSource(port.MediaSource.value_or(""));
  const std::string orientation = port.Orientation.value_or("");
  r.Landscape = orientation == "4" || orientation == "5";
  r.PaperSize = PaperSizeOfMedia(port.Media.value_or(""));
  return r;
}

void ApplyPrinterCommentTokens(const Process& rt, JobState& job) {
  JobIdentity& identity = job.identity;
  std::string rest = identity.PrinterCommentTokens;
  while (!rest.empty()) {
    std::string token = SplitFirst(rest, " ");
    if (token.empty()) continue;
    long long n = ToIntDef(token, 0);
    if (n >= 1 && n <= 99) {
      identity.JobForm = PadLeft(std::to_string(n), 2, '0');
      WriteLog(rt, "Default form from printer comment: " + identity.JobForm, LogDebug4);
    } else if (IsLanguageCode(token)) {
      job.CurrentLanguage = token;
      WriteLog(rt, "Default language from printer comment: " + job.CurrentLanguage, LogDebug4);
    }
  }
}

void IdentifyJob(Runtime& rt, const std::string& printer) {
  JobIdentity& job = rt.job.identity;
  job.JobCopies = 1;
  job.JobMachine = ToUpper(job.MachineName);
  job.JobOwnerLower = ToLower(job.UserName);
  job.VariablesOwner = SafeFolderName(job.JobOwnerLower);
  job.JobTitle = CleanJobTitle(job.DocumentName);
  WriteLog(rt, "Port: " + job.JobPort, LogDebug4);
  WriteLog(rt, "Job: " + job.JobId, LogDebug4);
  WriteLog(rt, "Printer: " + job.JobPrinter, LogDebug4);
  WriteLog(rt, "User: " + job.UserName, LogDebug4);
  WriteLog(rt, "Machine: " + job.MachineName, LogDebug4);

  if (rt.brand.BrandMode == BrandKind::Erp) {
    for (const auto& t : kDocumentTypes)
      if (StartsWith(job.JobTitle, t.prefix)) job.PrinterComment = Trim(job.PrinterComment + " " + std::string(t.form));
  }
  SelectJobUser(rt);

  // Start-up: the job user's viewer printers replace the previous job's before the job runs.
  for (int n = 1; n <= 5; ++n) rt.settings.set(ViewerPrinterSetting(n), "");
  SetUserPrinterStoreFile(rt, job.JobOwnerLower);
  ReadUserPrinterSettings(rt, rt.job);

  StripSeparators(job.JobMachine);
  StripSeparators(job.JobOwnerLower);
  if (job.JobOrientation != "LANDSCAPE") job.JobOrientation = "PORTRAIT";
  job.PaperOption = " -sPAPERSIZE=A4";

  auto printerRecord = ReadPrinterRecord(printer);
  if (!printerRecord) {
    WriteLog(rt, "Could not open printer " + printer, LogNormal);
    return;
  }
  job.PrinterComment = Trim(job.PrinterComment + " " + Trim(printerRecord->Comment));
  if (rt.Storage == StorageMode::Database) {
    SelectJobCompany(rt);
    std::size_t open = job.PrinterComment.find('[');
    if (open != std::string::npos) {
      std::size_t close = job.PrinterComment.find(']', open);
      std::string company = ToLower(job.PrinterComment.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
      for (const auto& item : rt.settings.lines(S::CompanyBase_Items)) {
        if (ToLower(item) != company) continue;
        if (rt.settings.text(S::CompanyBase_Text) != item) {
          // Identification picks the job's company before the job runs: its stores are read for it.
          rt.settings.set(S::CompanyBase_Text, item);
          LoadSelectedCompany(rt);
        }
        break;
      }
    }
  }
  const std::string padded = " " + job.PrinterComment + " ";
  job.NoProcessing = padded.find(" NOP ") != std::string::npos;
  if (job.NoProcessing) WriteLog(rt, "NOP (No processing found)", LogDebug3);
  if (padded.find(" INC ") != std::string::npos) {
    rt.DataSetFolder = "zorvdata1";
    WriteLog(rt, "INC (Incoming document)", LogDebug3);
  }
  job.PrinterLocation = Trim(printerRecord->Location);
  if (rt.brand.BrandMode == BrandKind::Invoice) job.PrinterComment = "01";
  job.PrinterCommentTokens = Trim(ApplyVariables(rt, rt.job, job.PrinterComment, job.JobOwnerLower) + " " + job.RoutedFormField);
  ApplyPrinterCommentTokens(rt, rt.job);

  // The job record, not for a scheduled task.
  const CommandLine line{rt.Parameters};
  if (rt.Parameters.size() > 2 || line.FirstIsNumber()) return;
  auto record = ReadSpoolerJobRecord();
  if (!record) return;
  job.JobMachine = ToUpper(record->MachineName);
  if (job.JobTitle.empty()) job.JobTitle = record->DocumentName;
  job.JobCopies = record->Copies;
  job.JobTray = JobTrayOfBin(record->DefaultSource);
  WriteLog(rt, "Input tray: " + Field(job.JobTray), LogDebug4);
  if (job.JobCopies < 1) job.JobCopies = 1;
  if (job.PostScriptCopies > 1) job.JobCopies = job.PostScriptCopies;
  if (job.JobCopies != 1) WriteLog(rt, "Copies=" + Field(job.JobCopies), LogDebug4);
  if (!job.JobTitle.empty() && job.JobTitle[0] == kRoutedFieldMark) {
    std::string rest = job.JobTitle;
    std::string piece;
    for (int i = 0; i < 6; ++i) piece = SplitFirst(rest, std::string(1, kRoutedFieldMark));
    job.JobTitle = piece;
  }
  SelectJobUser(rt);
  StripSeparators(job.JobMachine);
  StripSeparators(job.JobOwnerLower);
  if (!IsPortRoutedDocumentName(record->DocumentName)) job.JobOrientation = record->Landscape ? "LANDSCAPE" : "PORTRAIT";
  job.PaperOption = PaperOptionOf(record->PaperSize);
  WriteLog(rt, "Paper Size: " + job.PaperOption.substr(job.PaperOption.find('=') + 1), LogDebug3);

  // The queue's place in the scheduler's list is only shown in the log:
  // asking for it would load libcups into every job, printing or not.
  if (LogLevelPasses(rt.settings.value(S::LogLevel_Value, 2), LogDebug3)) {
    if (auto queue = print::FindListedQueue(printer)) {
      job.JobPrinterIndex = queue->Position;
      WriteLog(rt, "Printer found " + queue->Name, LogDebug3);
    }
  }
}

}  // namespace zorv
