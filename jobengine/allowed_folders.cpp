/*
 * Builds the list of folders from the runtime afresh on each call and tests a path against them
 * until one contains it.
 */
#include "jobengine/allowed_folders.h"

#include "common/folder_names.h"
#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "core/user_folders.h"

namespace zorv {

std::vector<std::string> AllowedAttachmentFolders(const Runtime& rt) {
  std::vector<std::string> folders = {JoinPath(rt.folders.DataRoot, names::ZorvAttachments)};
  // A blank setting adds no entry, and neither does a missing user folder below.
  if (!Trim(rt.folders.PortTempFolder).empty()) folders.push_back(rt.folders.PortTempFolder);
  if (auto user = UserFolderPath(rt, rt.job.identity.JobOwnerLower)) folders.push_back(*user);
  return folders;
}

bool IsInAllowedFolder(const Runtime& rt, std::string_view path) {
  // A blank path is refused before any folder is tested.
  if (Trim(path).empty()) return false;
  for (const std::string& folder : AllowedAttachmentFolders(rt))
    if (IsInsideFolder(folder, path)) return true;
  return false;
}

}  // namespace zorv
