#include "core/shutdown.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/path_rules.h"

namespace zorv {

namespace {

void EmptyFolder(const std::string& folder, const std::string& sharedRoot) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return;
  // The shared roots hold the folders of other jobs.
  if (fs::equivalent(folder, sharedRoot, ec)) return;
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

void CleanJobFolders(Runtime& rt) {
  const std::string& p = rt.folders.ProgramFolder;
  EmptyFolder(rt.folders.PortTempFolder, JoinPath(p, names::ZorvTemp));
  EmptyFolder(rt.folders.EmailTempFolder, JoinPath(p, names::ZorvTempEmail));
  EmptyFolder(rt.folders.FaxTempFolder, JoinPath(p, names::ZorvTempFax));
  if (rt.folders.TempFoldersOwned) {
    std::error_code ec;
    for (const std::string* f : {&rt.folders.PortTempFolder, &rt.folders.EmailTempFolder, &rt.folders.FaxTempFolder})
      std::filesystem::remove(*f, ec);
  }
}

}  // namespace zorv
