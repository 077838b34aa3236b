// The account a job runs under. A job never runs as root: started as root it
// switches to the run-as account, or to the installation's service account.
#pragma once

#include <optional>
#include <string>

#include "core/runtime.h"
#include "platform/account/account_switch.h"

namespace zorv {

struct JobAccountChoice {
  std::optional<AccountInfo> Account;
  bool RunAsUser = false;  // the administrator's run-as account (else the service account)
};

// The run-as account when it exists and its password is accepted; else the
// owner of the program's temp folder or of the program folder, when that is
// not root. No account at all when neither is found.
JobAccountChoice ChooseJobAccount(const std::string& programFolder, const std::string& runAsUser,
                                  const std::string& runAsPassword);

// The account jobs of this installation run as when started by the port
// program as root: the run-as account of vdd/vdd.ini or of the settings,
// else the service account (ChooseJobAccount).
std::optional<AccountInfo> JobAccount(const Process& rt);

// Logs on as the run-as account of the settings when one is set: the process
// switches to it when it is still root; then the job's user and machine are
// filled in when missing. The path map is loaded in any case.
void ImpersonateSetupUser(Runtime& rt);
// The switch is for the whole process and for good; nothing to undo.
void RevertImpersonation(Process& rt);
// Mapped drives: the administrator's path map.
void LoadNetworkDrives(Process& rt);

}  // namespace zorv
