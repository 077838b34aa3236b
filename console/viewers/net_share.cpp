#include <chrono>

#include "common/process/process_runner.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "console/console_services.h"

namespace zorv {

// A Samba user share (samba-common-bin's `net usershare`), open to every
// account that logs in (the SID of Everyone, full access) and to no guest.
// Shares live on this computer only; a password has no place in a user
// share, and a missing `net` simply gives no share.
bool CreateNetShare(const std::string& computer, const std::string& folder, const std::string& shareName,
                    bool hidden, const std::string& remark, const std::string& password) {
  if (!Trim(computer).empty() && !EqualsIgnoreCase(computer, ComputerName())) return false;
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (path.empty() || shareName.empty() || !ProgramExists("net")) return false;
  ProcessRequest request;
  request.Arguments = {"net", "usershare", "add", shareName + (hidden ? "$" : ""), path, remark, "S-1-1-0:F",
                       "guest_ok=n"};
  request.Timeout = std::chrono::seconds(30);
  const ProcessResult result = RunProcess(request);
  return result.Started && !result.TimedOut && result.ExitCode == 0;
}

}  // namespace zorv
