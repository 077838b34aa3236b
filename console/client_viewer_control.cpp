#include <filesystem>
#include <fstream>

#include "common/folder_names.h"
#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "console/console_services.h"
#include "core/log/job_log.h"
#include "core/startup/user_folders.h"

namespace zorv {

// Every running client viewer watches its user folder for this marker.
void TerminateClientViewers(Runtime& rt) {
  namespace fs = std::filesystem;
  if (Trim(rt.settings.text(S::UserPath_Text)).empty())
    rt.settings.set(S::UserPath_Text, rt.folders.DataRoot + std::string(names::UserData));
  if (Trim(rt.settings.text(S::BilvaneAttachments_Text)).empty())
    rt.settings.set(S::BilvaneAttachments_Text, rt.folders.DataRoot + std::string(names::SupportingDocuments));
  std::error_code ec;
  const std::string root = UserRootFolder(rt);
  if (root.empty()) return;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (!entry.is_directory(ec) || StartsWith(entry.path().filename().string(), ".")) continue;
    std::ofstream out(entry.path() / std::string(names::TerminateMarkerName), std::ios::binary | std::ios::trunc);
    out << ' ';
    if (!out) WriteLog(rt, "Warning: cannot write " + (entry.path() / std::string(names::TerminateMarkerName)).string(), LogNormal);
  }
}

}  // namespace zorv
