#include "viewer/tray_actions.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/scoped_flag.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "platform/desktop/desktop_windows.h"
#include "platform/print/default_queue.h"
#include "platform/print/pdf_print.h"
#include "viewer/job_pump.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPdfFilter = "Adobe PDF (*.pdf)|*.pdf";

void SetTrayCount(ViewerSession& s, int pages) { s.rt.settings.setValue(S::OutputTrayDigits_Value, pages); }

enum class Selection { Leave, Open, Mail, Dialog };

Selection Selected(const ViewerSession& s) {
  const Settings& settings = s.rt.settings;
  if (settings.checked(S::Sel1_Checked)) return Selection::Leave;
  if (settings.checked(S::Sel2_Checked)) return Selection::Open;
  if (settings.checked(S::Sel3_Checked)) return Selection::Mail;
  return Selection::Dialog;
}

bool TrayExists(const ViewerSession& s) {
  std::error_code ec;
  return fs::exists(TrayPdfPath(s.Folder), ec);
}

// A reader showing the file is asked to close; it gets a moment to do so.
void CloseReaderAndWait() {
  if (CloseReaderWindow(false)) std::this_thread::sleep_for(std::chrono::seconds(1));
}

std::string OfferedName(const ViewerSession& s) {
  return fs::path(TrayDocumentPath(s.Folder, s.Log.TrayDocumentName)).filename().string();
}

// The CUPS job's title: the name the tray is offered under.
std::string PrintTitle(const ViewerSession& s) {
  return s.Log.TrayDocumentName.empty() ? std::string(names::TemporaryDocuments) + "/" + std::string(names::OutputPdf)
                                        : s.Log.TrayDocumentName;
}

// A name typed without an extension gets ".pdf".
std::string WithPdfExtension(std::string name) {
  if (fs::path(name).extension().empty()) name += ".pdf";
  return name;
}

// Removes the pages shown; the later pages of other jobs stay.
void EmptyTray(ViewerSession& s, int pages, const char* failureText = "Could not empty the Output Tray!",
               PromptKind kind = PromptKind::Warning) {
  const TrayEmptied emptied = EmptyTrayPages(s.Folder, pages);
  if (!emptied.Done) {
    s.Log.Status = emptied.Failure;
    s.prompter.Inform(kind, failureText);
    return;
  }
  if (pages > 0) s.Ledger.Note(pages, emptied.Held);
  else s.Ledger = {};
  SetTrayCount(s, emptied.Left);
  s.Log.TrayDocumentName.clear();
  s.Log.LastTemporaryDocument.clear();
}

void KeepRule(ViewerSession& s, int pages) {
  if (s.rt.settings.checked(S::KeepDocument_Checked) &&
      s.prompter.Ask({PromptKind::Info, "Keep current PDF to append to?", {PromptReply::Yes, PromptReply::No}}) ==
          PromptReply::Yes)
    return;
  EmptyTray(s, pages);
}

// The copy offered under the tray's name, opened; a copy that fails even
// after its reader was asked to close opens nothing.
void OpenTrayCopy(ViewerSession& s, int pages) {
  std::string failure;
  const std::optional<TrayCopy> copy = TrayCopy::Take(s.Folder, pages, failure);
  if (!copy) {
    s.Log.Status = failure;
    return;
  }
  const std::string target = TrayDocumentPath(s.Folder, s.Log.TrayDocumentName);
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  if (CopyPdf(copy->path(), target, true).failed()) {
    CloseReaderAndWait();
    if (CopyPdf(copy->path(), target, true).failed()) return;
  }
  s.shell.Open(target);
}

std::string SaveFolder(const ViewerSession& s) {
  const std::string& last = s.rt.settings.text(S::SavePDF_InitialDir);
  if (!last.empty()) return last;
  const char* home = std::getenv("HOME");
  return home && *home ? home : s.Folder;
}

// The save step: the name saved under, or nullopt when the user cancelled.
std::optional<std::string> SaveStep(ViewerSession& s, const TrayCopy& copy) {
  while (true) {
    std::optional<std::string> name =
        s.prompter.AskSaveName({"Save PDF", SaveFolder(s), kPdfFilter, true, OfferedName(s)});
    if (!name) return std::nullopt;
    const std::string path = WithPdfExtension(*name);
    std::error_code ec;
    Outcome saved = CopyPdf(copy.path(), path, false);
    if (saved.failed() && fs::exists(path, ec)) {
      if (s.prompter.Ask({PromptKind::Warning, "File already exists!\r\nOverwrite?", {PromptReply::Yes, PromptReply::No}}) !=
          PromptReply::Yes)
        continue;
      CloseReaderAndWait();
      saved = CopyPdf(copy.path(), path, true);
    }
    if (saved.failed()) {
      // Not a name taken: a folder the user may not write, say.
      s.prompter.Inform(PromptKind::Error, "Could not save the PDF!\r\n" + saved.Failure);
      continue;
    }
    s.rt.settings.set(S::SavePDF_InitialDir, fs::path(path).parent_path().string());
    s.rt.settings.set(S::SavePDF_FileName, fs::path(path).filename().string());
    return path;
  }
}

// A new job folder of its own under MapiMail: a name another viewer or an
// earlier step holds is drawn again.
std::optional<std::string> MakeMailJobFolder(const ViewerSession& s, std::string& failure) {
  const std::string mapi = JoinPath(s.Folder, names::MapiMail);
  std::error_code ec;
  fs::create_directories(mapi, ec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = JoinPath(mapi, MailJobFolderName());
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) break;
  }
  failure = "No mail job folder can be made in " + mapi + " (" + std::strerror(errno) + ")";
  return std::nullopt;
}

// The e-mail step; `saved` names the file the save step wrote, if any.
void EmailStep(ViewerSession& s, const TrayCopy& copy, const std::optional<std::string>& saved, bool alone,
               int pages) {
  const ScopedFlag busy(s.MailJobBusy);
  std::string failure;
  const std::optional<std::string> folder = MakeMailJobFolder(s, failure);
  if (!folder) {
    s.Log.Status = failure;
    return;
  }
  std::optional<std::string> name;
  if (saved) name = fs::path(*saved).filename().string();
  else name = s.prompter.AskSaveName({"Attach PDF", *folder, kPdfFilter, true, OfferedName(s)});
  std::error_code ec;
  if (!name) {
    fs::remove_all(*folder, ec);
    if (alone) KeepRule(s, pages);
    return;
  }
  // The dialog names the attachment; it always lies in the job folder.
  const std::string attachment = ConfinedComponent(WithPdfExtension(fs::path(*name).filename().string()));
  const std::string handOver = JoinPath(*folder, names::MapiMailTempName);
  const Outcome copied = CopyPdf(copy.path(), JoinPath(*folder, attachment), true);
  if (copied.failed() || !WriteWholeFile(handOver, MapiMailText(attachment)) ||
      (fs::rename(handOver, JoinPath(*folder, names::MapiMailFileName), ec), ec)) {
    s.Log.Status = "The mail could not be handed over: " + (copied.failed() ? copied.Failure : ec.message());
    fs::remove_all(*folder, ec);
    return;
  }
  if (alone) EmptyTray(s, pages);
  ProcessMailJobs(s);
}

// The copy printed on `printer`; what CUPS said goes to the status bar
// when it refused the job.
void PrintCopy(ViewerSession& s, const TrayCopy& copy, const std::string& printer, const std::string& orientation,
               int tray) {
  print::PdfPrintJob job;
  job.Printer = printer;
  job.Title = PrintTitle(s);
  job.PdfFile = copy.path();
  job.Tray = tray;
  if (orientation.find("-landscape") != std::string::npos) job.Turn = print::PdfPrintJob::Orientation::Landscape;
  else if (orientation.find("-portrait") != std::string::npos) job.Turn = print::PdfPrintJob::Orientation::Portrait;
  const print::PrintOutcome outcome = print::PrintPdf(job);
  if (!outcome.Succeeded) s.Log.Status = outcome.Messages.empty() ? "Not printed on " + printer : outcome.Messages;
}

void PrintStep(ViewerSession& s, const TrayCopy& copy, const PdfActionChoice& choice, std::string orientation,
               int pages) {
  std::string printer = print::DefaultQueue();
  int tray = 0;
  const std::string& chosen = s.rt.settings.text(S::Printer6_Text);
  if (const std::string queue = chosen.empty() ? std::string() : print::QueueForPrinter(chosen); !queue.empty()) {
    printer = queue;
    ApplyTrayEntry(s.rt.settings.text(S::PrinterListTray6_Text), orientation, tray);
  }
  const bool alone = choice.Action == PdfAction::Print;
  std::optional<std::string> target = printer;
  if (alone || choice.PrintDialog) target = s.prompter.AskPrinter(printer);
  // A printer chosen in the dialog has its own sources.
  if (target && *target != printer) tray = 0;
  if (target && !target->empty()) PrintCopy(s, copy, *target, orientation, tray);
  else if (target) s.Log.Status = "No printer to print on";
  if (alone) EmptyTray(s, pages);
}

}  // namespace

int TrayCount(const ViewerSession& s) { return static_cast<int>(s.rt.settings.value(S::OutputTrayDigits_Value)); }

void ApplyTrayEntry(const std::string& entry, std::string& orientation, int& tray) {
  if (entry.find(" - Landscape (") != std::string::npos) orientation = " -landscape ";
  else if (entry.find(" - Portrait (") != std::string::npos) orientation = " -portrait ";
  tray = 0;
  const std::size_t open = entry.rfind('(');
  if (open == std::string::npos) return;
  const std::size_t close = entry.find(')', open);
  const std::string inside = entry.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  tray = static_cast<int>(std::max(0LL, ToIntDef(Trim(inside), 0)));
}

std::string MailJobFolderName() {
  static std::mt19937_64 random{std::random_device{}()};
  char name[16];
  const unsigned digits = static_cast<unsigned>(random() % 99999) + 100000;
  const unsigned hex = static_cast<unsigned>(random() & 0xFFFFFFFFu);
  std::snprintf(name, sizeof name, "%05u%08X", digits % 100000, hex);
  return name;
}

std::string MapiMailText(const std::string& attachment) {
  return "[too]\r\n[subject]\r\n[attach]\r\n" + attachment + "\r\n[store]";
}

void OutputTrayAction(ViewerSession& s, const TrayRecord& record, TrayWindow& window) {
  int pages = s.Ledger.PagesOf(record.Pages);
  const int held = PdfPageCount(TrayPdfPath(s.Folder));
  if (held >= 0 && pages > held) pages = held;
  SetTrayCount(s, pages);
  if (!TrayExists(s)) return;
  switch (Selected(s)) {
    case Selection::Open:
      OpenTrayCopy(s, pages);
      return;
    case Selection::Dialog: {
      PdfActionChoice choice = window.ShowPdfAction();
      while (choice.Action == PdfAction::Preview) {
        OpenTrayCopy(s, pages);
        choice = window.ShowPdfAction();
      }
      RunPdfAction(s, choice, pages, record.Orientation);
      return;
    }
    case Selection::Leave:
    case Selection::Mail:
      window.ShowMainWindow();
      return;
  }
}

void RunPdfAction(ViewerSession& s, const PdfActionChoice& choice, int pages, const std::string& orientation) {
  if (choice.Action == PdfAction::None) {
    KeepRule(s, pages);
    return;
  }
  std::string failure;
  // Every step works on the pages of this record as they are now.
  const std::optional<TrayCopy> copy = TrayCopy::Take(s.Folder, pages, failure);
  if (!copy) {
    s.Log.Status = failure;
    return;
  }
  const bool multiple = choice.Action == PdfAction::Multiple;
  std::optional<std::string> saved;
  if (choice.Action == PdfAction::Save || (multiple && choice.Save)) {
    saved = SaveStep(s, *copy);
    if (!saved) {
      KeepRule(s, pages);
      return;
    }
    if (choice.Action == PdfAction::Save) {
      CloseReaderAndWait();
      EmptyTray(s, pages);
    }
  }
  if (choice.Action == PdfAction::Email || (multiple && choice.Email))
    EmailStep(s, *copy, multiple ? saved : std::nullopt, choice.Action == PdfAction::Email, pages);
  if (choice.Action == PdfAction::Fax || (multiple && choice.Fax)) {
    if (!s.FaxPrinter.empty()) PrintCopy(s, *copy, s.FaxPrinter, orientation, 0);
    if (choice.Action == PdfAction::Fax) EmptyTray(s, pages);
  }
  if (choice.Action == PdfAction::Print || (multiple && choice.Print)) PrintStep(s, *copy, choice, orientation, pages);
  if (multiple) KeepRule(s, pages);
}

void ClearOutputTray(ViewerSession& s) {
  if (!TrayExists(s)) return;
  const int pages = TrayCount(s);
  const Selection selected = Selected(s);
  if (selected == Selection::Open || selected == Selection::Dialog) {
    EmptyTray(s, pages);
    return;
  }
  const PromptReply reply =
      s.prompter.Ask({PromptKind::Confirm, "Save the contents of the Output Tray\r\nto PDF before clearing the Output Tray?",
                      {PromptReply::Yes, PromptReply::No, PromptReply::Cancel}});
  if (reply == PromptReply::No) {
    EmptyTray(s, pages, "Could not clear the Output Tray!", PromptKind::Error);
    return;
  }
  if (reply != PromptReply::Yes) return;
  const std::optional<std::string> name =
      s.prompter.AskSaveName({"Save PDF", SaveFolder(s), kPdfFilter, true, OfferedName(s)});
  if (!name) return;
  std::string failure;
  const std::optional<TrayCopy> copy = TrayCopy::Take(s.Folder, pages, failure);
  const Outcome copied = copy ? CopyPdf(copy->path(), WithPdfExtension(*name), true) : Outcome{};
  if (!copy || copied.failed()) {
    s.Log.Status = copy ? copied.Failure : failure;
    s.prompter.Inform(PromptKind::Error, "Could not save the Output Tray!");
    return;
  }
  EmptyTray(s, pages);
}

void RefreshTrayState(ViewerSession& s) {
  if (TrayCount(s) != 0 && !TrayExists(s)) SetTrayCount(s, 0);
}

}  // namespace zorv
