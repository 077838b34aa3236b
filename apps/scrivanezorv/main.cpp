// The main program: one job per process when started with a job; without
// one it hands over to the management console (zorvconsole).
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/wiring/program_services.h"
#include "common/process/huge_page_heap.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "console/startup/command_line_install.h"
#include "core/startup/command_line.h"
#include "core/startup/installation_files.h"
#include "core/startup/run_as.h"
#include "core/runtime.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"
#include "core/startup/startup.h"

namespace {

// A job never runs as root. Started as root (by CUPS), the process opens the
// job's data file, then switches to the run-as account or the service account
// before it writes anything.
bool LeaveRoot(zorv::Runtime& rt, const std::vector<std::string>& parameters) {
  using namespace zorv;
  if (geteuid() != 0 || parameters.empty()) return true;
  // The administrator's installation and removal of the printers run no job:
  // CUPS takes the changes from root only.
  if (CommandLine{parameters}.IsUninstall() || CommandLine{parameters}.IsInstall()) return true;
  rt.folders.ProgramFolder = ProgramFolder();
  rt.folders.DataRoot = rt.folders.ProgramFolder;
  std::string user, password;
  if (auto setup = ReadSetupUserFile(rt.folders.ProgramFolder)) {
    rt.folders.DataRoot = LocalDataRoot(*setup, rt.folders.ProgramFolder);
    user = setup->UserName;
    password = setup->Password;
  }
  if (Trim(user).empty()) {
    // A look at the global settings only; start-up reads them for the job.
    auto scratch = std::make_unique<Runtime>();
    scratch->folders = rt.folders;
    ReadStorageMode(*scratch);
    ReadGlobalSettings(*scratch, scratch->job);
    user = scratch->settings.text(S::RunAsUserUserName_Text);
    password = scratch->settings.text(S::RunAsUserPassword_Text);
  }
  JobAccountChoice choice = ChooseJobAccount(rt.folders.ProgramFolder, user, password);
  if (!choice.Account) {
    std::cerr << "ERROR: no run-as or service account to run the job under; a job never runs as root\n";
    return false;
  }
  if (CommandLine{parameters}.IsSingleDataFile())
    rt.job.SpoolSource = UniqueFd(::open(parameters[0].c_str(), O_RDONLY | O_CLOEXEC));
  if (!SwitchToAccount(*choice.Account)) {
    std::cerr << "ERROR: cannot switch to the account " << choice.Account->Name << "\n";
    return false;
  }
  rt.Impersonating = choice.RunAsUser;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");  // numbers are read and written locale-independently
  std::vector<std::string> parameters(argv + 1, argv + argc);
  // Without a job this is the console, a program of its own: the console's
  // Qt libraries are never loaded by a job. argv[0] stays, and with it the brand.
  if (parameters.empty()) {
    const std::string console = zorv::ExecutableFolder() + "zorvconsole";
    ::execv(console.c_str(), argv);
    std::cerr << "ERROR: cannot start " << console << "\n";
    return 1;
  }
  // A job works through whole documents: its heap on huge pages, from its
  // first blocks on. Even a one-page job fills some 450 KiB of small pages
  // otherwise, a hundred faults, each a trip to the hypervisor; one huge
  // page is mapped at one, for some 2 MiB more held while the job runs.
  zorv::UseHugePagesForHeap();
  zorv::PutHeapOnHugePages();
  auto rt = std::make_unique<zorv::Runtime>();
  zorv::WireProgramServices(*rt);
  if (!LeaveRoot(*rt, parameters)) return 1;
  if (zorv::CommandLine{parameters}.IsInstall()) return zorv::InstallFromCommandLine(*rt, argv[0], std::cout, std::cerr);
  if (zorv::CommandLine{parameters}.IsUninstall())
    return zorv::UninstallFromCommandLine(*rt, argv[0], std::cout, std::cerr);
  return zorv::StartProgram(*rt, parameters, argv[0]);
}
