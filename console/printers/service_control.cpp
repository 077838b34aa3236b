/*
 * Installs, removes, updates and shows the systemd service that prints under the run-as account.
 * InstallServiceUnit and RemoveServiceUnit do the work and report a failure as text, where empty
 * means success; the functions taking a ConsoleSession add the login check, the dialogs and the
 * button state. The unit file, the marker file and rt.ServiceInstalled together describe the
 * installation, and the order of the steps keeps the marker from appearing before systemd has
 * accepted the service. UpdateServiceProgram swaps the program file and falls back on removing and
 * installing again.
 */
#include "console/printers/service_control.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/printers/admin_commands.h"
#include "console/printers/service_unit.h"
#include "core/log/job_log.h"
#include "platform/account/account_switch.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarkerText = "Installed";
constexpr std::string_view kStatusHint =
    "Check in the status of  \"Scrivane ZORV Print/Scan Services\"\r\nif the status is \"Started\". If this is not "
    "the case then right click on\r\nthe service and choose \"Start\"";

std::string MarkerPath(const Process& rt) {
  return JoinPath(rt.folders.ProgramFolder, names::ServiceInstalledMarkerName);
}

std::string UnitPath() { return JoinPath(ServiceUnitFolder(), kServiceUnitName); }

std::string ServiceProgramPath(const Process& rt) { return JoinPath(rt.folders.ProgramFolder, kServiceProgramName); }

// Written beside its place and renamed into it: systemd never reads half a unit.
bool WriteUnitFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + "." + NewGuidHex();
  // The mode is set while the file still has its temporary name, so the unit never shows up in its
  // place with other permissions.
  if (!WriteWholeFile(temporary, text) || ::chmod(temporary.c_str(), 0644) != 0) {
    RemoveFile(temporary);
    return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) RemoveFile(temporary);
  return !ec;
}

// A copy beside the target renamed over it: a running program keeps its
// old file, and the target is never half written.
bool ReplaceProgram(const std::string& from, const std::string& to) {
  // The temporary name is in the target's own folder because a rename cannot cross file systems.
  // `from` is copied, not moved, so it is still there for a second try.
  const std::string temporary = to + "." + NewGuidHex();
  std::error_code ec;
  if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec)) return false;
  fs::rename(temporary, to, ec);
  if (ec) fs::remove(temporary, ec);
  return !ec;
}

// The install button is enabled exactly when the service is not installed; both values change here
// together.
void ShowInstalled(ConsoleSession& s, bool installed) {
  s.rt.ServiceInstalled = installed;
  s.view.ServiceInstallEnabled = !installed;
}

}  // namespace

std::string InstallServiceUnit(Process& rt) {
  // The text is made before anything is written, so an account or folder that is refused leaves an
  // existing unit untouched.
  const auto unit = ServiceUnitText(rt.brand.DisplayName, rt.settings.text(S::RunAsUserUserName_Text),
                                    rt.folders.ProgramFolder);
  if (!unit) return "the account or the program folder cannot be named in a systemd unit";
  const std::string path = UnitPath();
  if (!WriteUnitFile(path, *unit)) return "cannot write " + path;
  // The reload has to come first, or systemd would enable and start what it had read before. The
  // first command that fails ends the installation with its own message.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"systemctl", "daemon-reload"},
        std::vector<std::string>{"systemctl", "enable", "--now", std::string(kServiceUnitName)}}) {
    if (AdminCommandRun run = RunAdminCommand(command); !run.Succeeded) return run.Failure;
  }
  // The marker says the service runs: only now.
  const std::string marker = MarkerPath(rt);
  if (!WriteWholeFile(marker, std::string(kMarkerText))) return "cannot write " + marker;
  HandToFolderOwner(rt.folders.ProgramFolder, marker);
  rt.ServiceInstalled = true;
  return {};
}

std::string RemoveServiceUnit(Process& rt) {
  std::string failure;
  // Keeps only the first failure while the later steps still run, so one failing command does not
  // stop the rest of the cleanup.
  const auto note = [&failure](const AdminCommandRun& run) {
    if (!run.Succeeded && failure.empty()) failure = run.Failure;
  };
  // Runs while the unit file still exists, since systemctl reads from it which links to take away.
  note(RunAdminCommand({"systemctl", "disable", "--now", std::string(kServiceUnitName)}));
  std::error_code ec;
  // A unit file that is already gone is no failure: fs::remove then returns false and leaves `ec`
  // clear.
  if (fs::remove(UnitPath(), ec); ec && failure.empty()) failure = "cannot remove " + UnitPath() + ": " + ec.message();
  note(RunAdminCommand({"systemctl", "daemon-reload"}));
  // The marker follows the button, not the service.
  RemoveFile(MarkerPath(rt));
  rt.ServiceInstalled = false;
  return failure;
}

void TestRunAsLogin(ConsoleSession& s) {
  const std::string user = Trim(s.rt.settings.text(S::RunAsUserUserName_Text));
  if (user.empty()) {
    s.prompter.Inform(PromptKind::Error, "No user name entered!");
    return;
  }
  // The domain is cut off first, so the name tested is the one the unit would run as. The password
  // is passed on untrimmed.
  if (CheckPassword(ServiceUnitUser(user), s.rt.settings.text(S::RunAsUserPassword_Text)))
    s.prompter.Inform(PromptKind::Info, "Login successful!");
  else
    s.prompter.Inform(PromptKind::Error, "Could not login!");
}

void InstallRunAsService(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string user = Trim(rt.settings.text(S::RunAsUserUserName_Text));
  if (user.empty()) {
    s.prompter.Inform(PromptKind::Error, "No user name entered!");
    return;
  }
  // The login is checked before the first change to the system, so a wrong password leaves service
  // and unit as they were.
  if (!CheckPassword(ServiceUnitUser(user), rt.settings.text(S::RunAsUserPassword_Text))) {
    s.prompter.Inform(PromptKind::Error, "Could not login,\r\nService not installed!");
    return;
  }
  if (const std::string failure = InstallServiceUnit(rt); !failure.empty()) {
    std::cerr << "ERROR: " << failure << "\n";
    s.prompter.Inform(PromptKind::Error, "Service not installed!\r\n\r\n" + failure);
    return;
  }
  // Reached only after full success; the returns above leave the button as it was.
  ShowInstalled(s, true);
  ShowServiceStatus(s);
  s.prompter.Inform(PromptKind::Info,
                    "Please check if the service is running in the newly opened window\r\n\r\n" + std::string(kStatusHint));
  WriteLog(rt, "  ", LogNormal);
}

void RemoveRunAsService(ConsoleSession& s) {
  const std::string failure = RemoveServiceUnit(s.rt);
  // Done even after a failure, in line with RemoveServiceUnit, which drops the marker either way;
  // the install button is then available again.
  ShowInstalled(s, false);
  if (!failure.empty()) {
    std::cerr << "ERROR: " << failure << "\n";
    s.prompter.Inform(PromptKind::Error, "The service could not be removed cleanly!\r\n\r\n" + failure);
  }
  WriteLog(s.rt, "  ", LogNormal);
}

void ShowServiceStatus(ConsoleSession& s) {
  // systemctl status ends with 3 for a stopped service: its text is the answer.
  const AdminCommandRun run = RunAdminCommand({"systemctl", "status", "--no-pager", std::string(kServiceUnitName)});
  const std::string text = Trim(run.Output);
  // The failure text is shown only when systemctl printed nothing at all, for instance because it
  // could not be run.
  s.prompter.Inform(PromptKind::Info, text.empty() ? run.Failure : text);
}

void UpdateServiceProgram(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string target = ServiceProgramPath(rt);
  // For the program "scrivanezorvservice" this is "scrivanezorvserviceNW" in the same folder.
  const std::string update = target + "NW";
  if (!FileExists(update)) return;
  if (ReplaceProgram(update, target)) {
    if (rt.ServiceInstalled) {
      // The running service holds the old program until it starts again.
      if (AdminCommandRun run = RunAdminCommand({"systemctl", "try-restart", std::string(kServiceUnitName)});
          !run.Succeeded)
        std::cerr << "ERROR: " << run.Failure << "\n";
    }
  } else {
    // The program in use could not be replaced: the service goes, the copy
    // is tried again, and the service comes back with whichever program
    // is there.
    RemoveRunAsService(s);
    ReplaceProgram(update, target);
    // Goes through the whole installation again, with the login check and its dialogs, so it needs
    // the run-as name and password in the settings.
    InstallRunAsService(s);
  }
  RemoveFile(update);
}

}  // namespace zorv
