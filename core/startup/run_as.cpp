#include "core/startup/run_as.h"

#include <unistd.h>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/startup/installation_files.h"
#include "core/startup/port_environment.h"
#include "core/startup/startup.h"

namespace zorv {

JobAccountChoice ChooseJobAccount(const std::string& programFolder, const std::string& runAsUser,
                                  const std::string& runAsPassword) {
  JobAccountChoice choice;
  if (!Trim(runAsUser).empty()) {
    auto account = LookupAccount(Trim(runAsUser));
    if (account && account->Uid != 0 && CheckPassword(account->Name, runAsPassword)) {
      choice.Account = account;
      choice.RunAsUser = true;
      return choice;
    }
  }
  for (const std::string& folder : {JoinPath(programFolder, names::ZorvTemp), programFolder}) {
    auto owner = OwnerOf(folder);
    if (owner && owner->Uid != 0) {
      choice.Account = owner;
      return choice;
    }
  }
  return choice;
}

std::optional<AccountInfo> JobAccount(const Process& rt) {
  std::string user, password;
  if (auto setup = ReadSetupUserFile(rt.folders.ProgramFolder)) {
    user = setup->UserName;
    password = setup->Password;
  }
  if (Trim(user).empty()) {
    user = rt.settings.text(S::RunAsUserUserName_Text);
    password = rt.settings.text(S::RunAsUserPassword_Text);
  }
  return ChooseJobAccount(rt.folders.ProgramFolder, user, password).Account;
}

namespace {

void SwitchToRunAsAccount(Runtime& rt) {
  const std::string user = Trim(rt.settings.text(S::RunAsUserUserName_Text));
  if (user.empty()) return;
  rt.Impersonating = false;
  try {
    auto current = LookupAccount(geteuid());
    if (geteuid() == 0) {
      auto account = LookupAccount(user);
      if (account && account->Uid != 0 && CheckPassword(account->Name, rt.settings.text(S::RunAsUserPassword_Text)) &&
          SwitchToAccount(*account))
        rt.Impersonating = true;
    } else {
      // Already switched by the program's entry: the job runs as that account.
      rt.Impersonating = current && current->Name == user;
    }
    if (rt.Impersonating) {
      WriteLog(rt, "Impersonating User \"" + user + "\" Ok", LogDebug3);
      JobIdentity& job = rt.job.identity;
      if (job.UserName.empty() || job.MachineName.empty()) {
        if (job.UserName.empty()) job.UserName = PortUserOrAccount();
        if (job.MachineName.empty()) job.MachineName = PortMachineOrComputer();
        BuildJobDescription(job);
        job.VariablesOwner = job.UserName;
      }
    }
  } catch (const std::exception& e) {
    // The job goes on under its own account.
    WriteLog(rt, "Impersonating User \"" + user + "\" failed: " + e.what(), LogDebug3);
  }
}

}  // namespace

void ImpersonateSetupUser(Runtime& rt) {
  SwitchToRunAsAccount(rt);
  // The path map is the administrator's, whichever account the job runs as.
  LoadNetworkDrives(rt);
}

void RevertImpersonation(Process&) {}

void LoadNetworkDrives(Process& rt) {
  rt.DrivePathMap = LoadPathMap(JoinPath(JoinPath(rt.folders.DataRoot, names::ZorvData), names::PathMapFileName));
  rt.NetworkDriveList.clear();
  rt.UncPathList.clear();
  for (const auto& [windows, local] : rt.DrivePathMap.Entries) {
    if (windows.size() == 3 && windows[1] == ':') {
      rt.NetworkDriveList.push_back(ToLower(windows));
      rt.UncPathList.push_back(local);
    }
  }
}

}  // namespace zorv
