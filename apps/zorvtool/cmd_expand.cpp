// Placeholder expansion and users-table look-ups on the command line.
#include <ctime>
#include <iostream>

#include "apps/zorvtool/tool_commands.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/tables/company_table.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"

namespace zorv::tool {
namespace {

// The process with the company and users tables, loaded for the blank
// `job` the command then fills; `job` must outlive it. The storage mode is
// the home's, read with the process.
std::unique_ptr<Process> TablesProcess(JobState& job) {
  auto rt = MakeToolProcess(&job);
  LoadCompany(*rt, job);
  LoadUsers(*rt, job, "");
  return rt;
}

// "YYYY-MM-DDTHH:MM:SS" in local time.
bool ParseLocalTime(const std::string& text, std::chrono::system_clock::time_point& out) {
  std::tm tm{};
  char extra = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &extra) != 6)
    return false;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == -1) return false;
  out = std::chrono::system_clock::from_time_t(t);
  return true;
}

int Expand(const std::vector<std::string>& args) {
  JobState job;
  auto rt = TablesProcess(job);
  JobIdentity& id = job.identity;
  VariableOptions options;
  std::string text;
  bool haveText = false;
  id.UserName = CurrentUserName();
  id.JobTime = std::chrono::system_clock::now();
  job.CurrentLanguage = rt->settings.text(S::DefaultLanguage_Text);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--user" && hasValue) id.UserName = args[++i];
    else if (a == "--lang" && hasValue) job.CurrentLanguage = args[++i];
    else if (a == "--title" && hasValue) id.JobTitle = args[++i];
    else if (a == "--docname" && hasValue) id.DocumentName = args[++i];
    else if (a == "--sql") options.QuoteValuesForSql = true;
    else if (a == "--time" && hasValue) {
      if (!ParseLocalTime(args[++i], id.JobTime)) {
        std::cerr << "expand: --time wants YYYY-MM-DDTHH:MM:SS\n";
        return 2;
      }
    } else if (a == "--slot" && hasValue) {
      std::string value = args[++i];
      const std::string number = SplitFirst(value, "=");
      const long long n = ToIntDef(number, 0);
      if (n < 1 || n > 199) {
        std::cerr << "expand: --slot wants N=VALUE with N from 1 to 199\n";
        return 2;
      }
      // Captured values stand in slots of a loaded form: 199 unnamed slots.
      if (job.VariableDefinitions.empty()) job.VariableDefinitions.resize(200);
      if (job.CapturedVariables.size() < 200) job.CapturedVariables.resize(200);
      job.CapturedVariables[static_cast<std::size_t>(n)] = value;
    } else if (!haveText) {
      text = a;
      haveText = true;
    } else {
      return Usage("expand");
    }
  }
  if (!haveText) return Usage("expand");
  id.JobOwnerLower = ToLower(id.UserName);
  id.VariablesOwner = id.UserName;
  std::cout << ApplyVariables(*rt, job, text, id.UserName, options) << "\n";
  return 0;
}

int UserFieldCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("userfield");
  JobState job;
  auto rt = TablesProcess(job);
  job.identity.JobOwnerLower = ToLower(CurrentUserName());
  std::cout << GetUserField(rt->users, job.identity.JobOwnerLower, args[0], args[1]) << "\n";
  return 0;
}

const ToolCommandRegistrar expand{
    {"expand", "[--user U] [--lang LL] [--time YYYY-MM-DDTHH:MM:SS] [--title T] [--docname D] [--slot N=VALUE]... "
               "[--sql] TEXT",
     Expand}};
const ToolCommandRegistrar userfield{{"userfield", "USER FIELD", UserFieldCommand}};

}  // namespace
}  // namespace zorv::tool
