// Writes one line to the job log, as a job process would.
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"

namespace zorv::tool {
namespace {

const ToolCommandRegistrar logCommand{{"log", "CODE TEXT [--user USER]", [](const std::vector<std::string>& a) {
  if (a.size() != 2 && a.size() != 4) return Usage("log");
  long long code = ToIntDef(a[0], -1);
  if (code < 0) return Usage("log");
  JobState job;
  auto rt = MakeToolProcess(&job);
  if (a.size() == 4 && a[2] == "--user") {
    job.identity.UserName = a[3];
    job.identity.VariablesOwner = a[3];
  }
  WriteLog(*rt, a[1], static_cast<int>(code));
  return 0;
}}};

}  // namespace
}  // namespace zorv::tool
