#include "console/printers/printer_installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/printers/admin_commands.h"
#include "console/console_services.h"
#include "console/printers/service_control.h"
#include "core/startup/startup_folders.h"
#include "platform/account/account_switch.h"
#include "platform/print/destination_list.h"

namespace zorv {


namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPortScheme = "zorv:";
constexpr std::string_view kPortProgram = "zorvgs/redrun";
constexpr std::string_view kBackendName = "zorv";

// A name CUPS takes as a destination and no command reads as an option:
// printable, without the characters CUPS refuses, not starting with "-",
// with room for "Thread01".
bool UsableQueueBase(const std::string& compact) {
  if (compact.empty() || compact.size() > 100 || compact[0] == '-') return false;
  for (unsigned char c : compact)
    if (c <= ' ' || c == 0x7F || c == '#' || c == '\'' || c == '/' || c == '\\' || c == '"') return false;
  return true;
}

// The port program as CUPS's backend: a copy owned by root with mode 0700
// (CUPS runs such a backend as root, which the job's switch of accounts
// needs), so that the program folder's owner cannot change what root runs.
std::string InstallPortBackend() {
  const std::string source = ExecutableFolder() + std::string(kPortProgram);
  const std::string folder = CupsBackendFolder();
  const std::string target = JoinPath(folder, kBackendName);
  const std::string temporary = JoinPath(folder, "." + std::string(kBackendName) + "-" + NewGuidHex());
  std::error_code ec;
  if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec))
    return "cannot copy " + source + " to " + folder + ": " + ec.message();
  if (::chown(temporary.c_str(), 0, 0) != 0 || ::chmod(temporary.c_str(), 0700) != 0 ||
      ::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string error = std::error_code(errno, std::generic_category()).message();
    fs::remove(temporary, ec);
    return "cannot install " + target + ": " + error;
  }
  return {};
}

// The job folders of each port, for the accounts that run jobs.
std::string MakePortFolders(const Process& rt, const std::vector<std::string>& queues) {
  const std::string& home = rt.folders.ProgramFolder;
  for (std::string_view root : {names::ZorvTemp, names::ZorvTempEmail, names::ZorvTempFax}) {
    for (const std::string& queue : queues) {
      const std::string folder = JoinPath(JoinPath(home, root), queue);
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (ec) return "cannot create " + folder + ": " + ec.message();
    }
  }
  HandProgramFilesToJobAccount(rt);
  return {};
}

}  // namespace

std::vector<std::string> PortQueueNames(const std::string& compactName) {
  std::vector<std::string> names;
  for (int i = 1; i <= kPortQueueCount; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", i);
    names.push_back(compactName + "Thread" + number);
  }
  return names;
}

std::vector<std::vector<std::string>> PrinterInstallCommands(const std::string& compactName, bool shared,
                                                             const std::string& dialCode) {
  const std::string media = std::string("media-default=") + (dialCode == "1" ? "na_letter_8.5x11in" : "iso_a4_210x297mm");
  const std::vector<std::string> queues = PortQueueNames(compactName);
  std::vector<std::vector<std::string>> commands;
  // The queues keep their printer-info: it is the comment a job reads its
  // form and language from. A failed job is aborted and the queue runs on.
  for (const std::string& q : queues)
    commands.push_back({"lpadmin", "-p", q, "-v", std::string(kPortScheme) + "/" + compactName, "-m", "raw", "-o",
                        media, "-o", "printer-error-policy=abort-job", "-o", "printer-is-shared=false"});
  // A queue joins the class only once it exists.
  for (const std::string& q : queues) commands.push_back({"lpadmin", "-p", q, "-c", compactName});
  commands.push_back({"lpadmin", "-p", compactName, "-o", media, "-o",
                      std::string("printer-is-shared=") + (shared ? "true" : "false")});
  for (const char* program : {"cupsenable", "cupsaccept"}) {
    std::vector<std::string> command{program, compactName};
    command.insert(command.end(), queues.begin(), queues.end());
    commands.push_back(std::move(command));
  }
  return commands;
}

bool PrinterExists(const std::string& printerName) {
  const std::string compact = CompactFolderName(printerName);
  if (compact.empty()) return false;
  for (const print::ListedDestination& d : print::ListDestinations())
    if (EqualsIgnoreCase(CompactFolderName(d.Name), compact)) return true;
  return false;
}

std::string CupsBackendFolder() {
  const char* serverBin = std::getenv("CUPS_SERVERBIN");
  return JoinPath(serverBin && *serverBin ? serverBin : "/usr/lib/cups", "backend");
}

std::string InstallVirtualPrinter(const Process& rt, const std::string& printerName, const std::string& shareName) {
  const std::string compact = CompactFolderName(Trim(printerName));
  if (!UsableQueueBase(compact)) return "\"" + printerName + "\" cannot name a CUPS queue";
  const std::vector<std::string> queues = PortQueueNames(compact);
  if (std::string error = MakePortFolders(rt, queues); !error.empty()) return error;
  if (std::string error = InstallPortBackend(); !error.empty()) return error;
  for (const auto& command : PrinterInstallCommands(compact, !Trim(shareName).empty(), LocaleDialCode())) {
    if (AdminCommandRun run = RunAdminCommand(command); !run.Succeeded) {
      std::cerr << "ERROR: " << run.Failure << "\n";
      return run.Cause;
    }
  }
  if (!PrinterExists(printerName)) return "CUPS does not list " + compact;
  return {};
}

bool IsMissingRights(const std::string& cause) {
  if (::geteuid() != 0) return true;
  for (std::string_view words : {"Forbidden", "Permission denied", "not authorized", "Operation not permitted",
                                 "not permitted", "Unauthorized"})
    if (ContainsIgnoreCase(cause, words)) return true;
  return false;
}

std::string PrinterNotCreatedText(const std::string& printerName, const std::string& cause) {
  const std::string head = "Could not create printer '" + printerName + "'.\r\n\r\n";
  if (IsMissingRights(cause)) return head + "Please run the program with administrative privileges";
  return head + cause;
}

void CreatePrinter(ConsoleSession& s, const std::string& printerName, const std::string& shareName) {
  if (Trim(printerName).empty()) return;
  const std::string error = InstallVirtualPrinter(s.rt, printerName, shareName);
  if (error.empty()) {
    s.prompter.Inform(PromptKind::Info, "Printer '" + printerName + "' installed!");
    return;
  }
  std::cerr << "ERROR: " << error << "\n";
  s.prompter.Inform(PromptKind::Error, PrinterNotCreatedText(printerName, error));
}

void CreateConfiguredPrinter(ConsoleSession& s) {
  CreatePrinter(s, s.rt.settings.text(S::PrinterName_Text), s.rt.settings.text(S::ShareName_Text));
}

std::vector<std::string> VirtualPrinterDestinations() { return VirtualPrinterDestinations(print::ListDestinations()); }

bool CupsAnswers() {
  const AdminCommandRun run = RunAdminCommand({"lpstat", "-r"});
  return run.Succeeded && run.Output.find("not running") == std::string::npos;
}

PrinterRemoval RemoveVirtualPrinters(Process& rt) {
  PrinterRemoval removal;
  removal.CupsReached = CupsAnswers();
  if (!removal.CupsReached) {
    removal.Failures.push_back("CUPS could not be reached; no printer was removed");
  } else {
    for (const std::string& destination : VirtualPrinterDestinations()) {
      rt.log.StatusText = "Delete Printer \"" + destination + "\"";
      if (AdminCommandRun run = RunAdminCommand({"lpadmin", "-x", destination}); run.Succeeded)
        removal.Removed.push_back("printer " + destination);
      else
        removal.Failures.push_back(run.Failure);
    }
    rt.log.StatusText.clear();
  }
  // The port program's copy goes with the printers; while CUPS cannot be
  // reached a queue may still use it.
  const std::string backend = JoinPath(CupsBackendFolder(), kBackendName);
  std::error_code ec;
  if (removal.CupsReached && VirtualPrinterDestinations().empty() && fs::exists(fs::symlink_status(backend, ec))) {
    if (fs::remove(backend, ec)) removal.Removed.push_back("backend " + backend);
    else removal.Failures.push_back("cannot remove " + backend + ": " + ec.message());
  }
  // The service goes with the printers.
  if (FileExists(JoinPath(rt.folders.ProgramFolder, names::ServiceInstalledMarkerName))) {
    if (std::string failure = RemoveServiceUnit(rt); failure.empty()) removal.Removed.push_back("print service");
    else removal.Failures.push_back(failure);
  }
  return removal;
}

void DeleteVirtualPrinters(Process& rt) {
  for (const std::string& failure : RemoveVirtualPrinters(rt).Failures) std::cerr << "ERROR: " << failure << "\n";
}

}  // namespace zorv
