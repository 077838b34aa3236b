// The numbered names of hand-over files, drawn from their counters.
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "delivery/archive/output_sequence_counters.h"

namespace zorv::tool {
namespace {

int NextName(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("nextname");
  const std::string kind = args[0];
  std::string user = CurrentUserName(), port = "ScrivaneZORVThread01";
  int priority = -1;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i + 1 >= args.size()) return Usage("nextname");
    if (args[i] == "--user") user = args[++i];
    else if (args[i] == "--port") port = args[++i];
    else if (args[i] == "--priority") priority = static_cast<int>(ToIntDef(args[++i], -1));
    else return Usage("nextname");
  }
  JobState job;
  auto rt = MakeToolProcess(&job);
  job.identity.JobPort = port;
  job.identity.UserName = user;
  job.identity.VariablesOwner = user;
  job.identity.JobOwnerLower = ToLower(user);
  try {
    if (kind == "port") std::cout << NextPortPrintJobName(*rt, job) << "\n";
    else if (kind == "user") std::cout << NextUserPrintJobName(*rt, job) << "\n";
    else if (kind == "mapi") std::cout << NextMapiMailFolderName(*rt, job) << "\n";
    else if (kind == "voice") std::cout << NextVoiceJobName(*rt, job, priority) << "\n";
    else return Usage("nextname");
  } catch (const CounterError& e) {
    std::cerr << "nextname: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

const ToolCommandRegistrar nextname{
    {"nextname", "port|user|mapi|voice [--user U] [--port P] [--priority N]", NextName}};

}  // namespace
}  // namespace zorv::tool
