#include "core/startup/job_user.h"

#include "common/folder_names.h"
#include "common/handover/port_handover.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/startup/command_line.h"
#include "core/log/job_log.h"

namespace zorv {
namespace {

// Why a user name is not used, for the log: a long name is not repeated.
std::string WhyUnusable(const std::string& user) {
  if (!user.empty() && user.size() >= kPortValueLimit)
    return "has " + std::to_string(user.size()) + " characters";
  // The port program's user may have been read as empty for its length.
  const std::string handedOver = ReadPortVariables().User;
  if (user.empty() && handedOver.size() >= kPortValueLimit)
    return "has " + std::to_string(handedOver.size()) + " characters";
  return "is empty";
}

}  // namespace

bool IsUsableJobUser(std::string_view user) { return !Trim(user).empty() && user.size() < kPortValueLimit; }

void UseFallbackUserWhenUnusable(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  const CommandLine line{rt.Parameters};
  if (line.Empty() || line.IsTask() || IsUsableJobUser(job.UserName)) return;
  std::string account = CurrentUserName();
  if (!IsUsableJobUser(account)) account = std::string(names::DefaultUser);
  WriteLog(rt,
           "The job's user name " + WhyUnusable(job.UserName) + "; the job is delivered to the folder of \"" +
               account + "\"",
           LogNormal);
  job.UserName = account;
}

}  // namespace zorv
