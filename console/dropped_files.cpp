#include "console/dropped_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/log/job_log.h"
#include "core/startup/shutdown.h"
#include "core/startup/spool_handover.h"
#include "delivery/delivery_channels.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/job_pipeline.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

void AppendLines(ConsoleSession& s, LinesSetting setting, const std::vector<std::string>& items) {
  std::vector<std::string> lines = s.rt.settings.lines(setting);
  lines.insert(lines.end(), items.begin(), items.end());
  s.rt.settings.setLines(setting, lines, SettingOrigin::User);
}

std::string Head(const std::string& path, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  std::string head(size, '\0');
  in.read(head.data(), static_cast<std::streamsize>(size));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

bool IsDroppedPdf(const std::string& path) { return ContainsIgnoreCase(path, ".pdf"); }

void KeepInScanFolder(const Process& rt, const std::vector<std::string>& items) {
  const fs::path scan = JoinPath(rt.folders.ProgramFolder, names::ZorvScan);
  std::error_code ec;
  for (const std::string& item : items) {
    const std::string ext = ToLower(fs::path(item).extension().string());
    if (ext != ".pcl" && ext != ".pdf") continue;
    if (!fs::is_regular_file(item, ec)) continue;
    fs::create_directories(scan, ec);
    fs::copy_file(item, scan / fs::path(item).filename(), fs::copy_options::overwrite_existing, ec);
  }
}

void DropOnHomePage(ConsoleSession& s, const std::vector<std::string>& items) {
  std::vector<std::string> merge;
  std::string folder;
  std::error_code ec;
  for (const std::string& item : items) {
    if (IsDroppedPdf(item)) {
      merge.push_back(item);
    } else if (fs::is_directory(item, ec)) {
      folder = item;
      merge.clear();
    } else if (IsPrintableDrop(item)) {
      s.shell.Print(item);
    }
  }
  // A folder replaces what came before it, as the merge list did; PDF files
  // after it join the list again.
  if (!folder.empty() && merge.empty()) merge = PdfFilesOf(folder);
  if (!merge.empty()) RunMergeJob(s, merge);
}

}  // namespace

bool IsPrintableDrop(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const std::string head = Head(path, 4096);
  if (head.empty()) return false;
  static constexpr std::string_view kMagic[] = {"%PDF-", "%!", "\x89PNG", "\xFF\xD8\xFF", "GIF87a", "GIF89a",
                                                "II*\0", "MM\0*", "BM"};
  for (std::string_view magic : kMagic)
    if (head.compare(0, magic.size(), magic) == 0) return true;
  // Plain text: no control bytes but tabs, line ends and form feeds, valid UTF-8.
  for (unsigned char c : head)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
  return IsValidUtf8(head) || head.size() == 4096;
}

std::vector<std::string> PdfFilesOf(const std::string& folder) {
  std::vector<std::string> pdfs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && EqualsIgnoreCase(entry.path().extension().string(), ".pdf"))
      pdfs.push_back(entry.path().string());
  std::sort(pdfs.begin(), pdfs.end());
  return pdfs;
}

void RunMergeJob(ConsoleSession& s, const std::vector<std::string>& pdfs) {
  // The job pipeline runs on the whole runtime, whose job (the one the log
  // writes for) is the console's: the console's own job state is set aside
  // and comes back afterwards. The merge job works in folders of its own, so
  // its clean-up leaves the shared temp folder alone.
  Runtime& rt = ProgramRuntime(s);
  JobState console = std::move(s.job);
  s.job = JobState{};
  JobIdentity& job = s.job.identity;
  job = console.identity;
  job.JobGuid = NewGuidText();
  job.JobPort.clear();
  job.GuidPortJob = true;
  job.UserName = StripFolderName(CurrentUserName());
  job.VariablesOwner = job.UserName;
  std::string machine = StripFolderName(ComputerName());
  ReplaceAllExact(machine, "\\", "");
  job.MachineName = machine;
  job.DocumentName = "Merge";
  job.JobDataHead = "AutoProcess";
  SetPortTempFolders(rt);
  try {
    std::error_code ec;
    fs::create_directories(s.job.folders.PortTempFolder, ec);
    std::vector<pdf::InputPdf> inputs;
    for (const std::string& file : pdfs) inputs.push_back(pdf::InputPdf{file, ""});
    pdf::Cat(inputs, {}, JobPdfPath(rt, s.job), pdf::OutputOptions{});
    DeliveryChannels channels;
    RunJobPipeline(rt, channels);
  } catch (const std::exception& e) {
    WriteLog(rt, std::string("Error: ") + e.what(), LogNormal);
  }
  CleanJobTempFolders(rt, s.job);
  s.job.PortLock.release();
  s.job = std::move(console);
}

void DropFileTarget1Drop(ConsoleSession& s, const std::vector<std::string>& items) {
  if (items.empty()) return;
  switch (s.view.Page) {
    case PageMail: AppendLines(s, S::Attachments_Lines, items); break;
    case PageFax: AppendLines(s, S::FaxAttachments_Lines, items); break;
    case PagePrint:
      AppendLines(s, s.view.PrinterPage == PrinterSubPage::MultiDrop ? S::PrintAttachmentsMD_Lines
                                                                      : S::PrintAttachmentsRPO_Lines,
                  items);
      break;
    case PageHome: DropOnHomePage(s, items); break;
    default: break;
  }
  if (s.view.Page == PageHome || s.view.Page == PageLog) KeepInScanFolder(s.rt, items);
}

}  // namespace zorv
