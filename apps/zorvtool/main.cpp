// zorvtool: core routines on the command line, for tests, benchmarks and
// administrators.
#include <clocale>
#include <iostream>

#include "apps/wiring/program_services.h"
#include "apps/zorvtool/tool_commands.h"
#include "common/files/path_rules.h"
#include "core/startup/installation_files.h"
#include "core/startup/run_as.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"
#include "core/startup/startup.h"

namespace zorv::tool {

namespace {
// The list is a local static, built on first use. Registrars in other source files run before main
// in no fixed order between files, so a plain global vector might not be constructed yet when the
// first one adds its command.
std::vector<ToolCommand>& Registry() {
  static std::vector<ToolCommand> commands;
  return commands;
}
}  // namespace

void RegisterToolCommand(const ToolCommand& command) { Registry().push_back(command); }
const std::vector<ToolCommand>& ToolCommands() { return Registry(); }

namespace {
// Start-up's folder steps and the global settings; `job` is still blank.
void LoadToolProcess(Process& rt, const JobState& job) {
  WireProgramServices(rt);
  rt.folders.ProgramFolder = ProgramFolder();
  // The program folder is the data root unless a setup user file is read. Both folders are set
  // before the storage mode and settings are read.
  rt.folders.DataRoot = rt.folders.ProgramFolder;
  if (auto setup = ReadSetupUserFile(rt.folders.ProgramFolder))
    rt.folders.DataRoot = LocalDataRoot(*setup, rt.folders.ProgramFolder);
  rt.log.EchoLostRecordsToStderr = true;
  ReadStorageMode(rt);
  ReadGlobalSettings(rt, job);
  LoadNetworkDrives(rt);
}
}  // namespace

std::unique_ptr<Process> MakeToolProcess(JobState* job) {
  auto rt = std::make_unique<Process>();
  // The log keeps the caller's pointer, null included; the blank job below serves only the loading
  // and ends with this call.
  rt->log.Job = job;
  const JobState blank;
  LoadToolProcess(*rt, job ? *job : blank);
  return rt;
}

std::unique_ptr<Runtime> MakeToolRuntime() {
  auto rt = std::make_unique<Runtime>();
  LoadToolProcess(*rt, rt->job);
  return rt;
}

// Returns 2 so that a command can end with "return Usage(...)".
int Usage(std::string_view name) {
  for (const auto& c : ToolCommands())
    if (c.name == name) std::cerr << "usage: zorvtool " << c.name << " " << c.usage << "\n";
  return 2;
}

}  // namespace zorv::tool

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Must follow the LC_ALL call, which would otherwise bring back the user's decimal sign, such as
  // 1,5 for 1.5.
  std::setlocale(LC_NUMERIC, "C");
  using namespace zorv::tool;
  std::string name = argc > 1 ? argv[1] : "help";
  // With no command the range starts at argv + 1, which equals argv + argc, so it is empty.
  std::vector<std::string> args(argv + (argc > 1 ? 2 : 1), argv + argc);
  for (const auto& c : ToolCommands())
    if (c.name == name) return c.run(args);
  std::cerr << "zorvtool: commands\n";
  for (const auto& c : ToolCommands()) std::cerr << "  " << c.name << " " << c.usage << "\n";
  return name == "help" ? 0 : 2;
}
