#include "core/startup/shutdown.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"

namespace zorv {

namespace {

namespace fs = std::filesystem;

// Everything in `folder` goes, except the files `keep` names; never a shared root.
void EmptyFolder(const std::string& folder, const std::string& sharedRoot, bool keepDebugCopies) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return;
  if (fs::equivalent(folder, sharedRoot, ec)) return;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = ToLower(entry.path().filename().string());
    if (keepDebugCopies && (name == "temprgb.txt" || name == "temprgb1.txt")) continue;
    // Sub-folders go too: nothing of one user's job is left for the next job on the port.
    fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

void CleanJobTempFolders(const Process& rt, const JobState& job) {
  const std::string& p = rt.folders.ProgramFolder;
  const bool own = job.folders.TempFoldersOwned;
  EmptyFolder(job.folders.PortTempFolder, JoinPath(p, names::ZorvTemp), !own);
  EmptyFolder(job.folders.EmailTempFolder, JoinPath(p, names::ZorvTempEmail), false);
  EmptyFolder(job.folders.FaxTempFolder, JoinPath(p, names::ZorvTempFax), false);
  if (own) {
    std::error_code ec;
    for (const std::string* f : {&job.folders.PortTempFolder, &job.folders.EmailTempFolder, &job.folders.FaxTempFolder})
      fs::remove(*f, ec);
  }
}

void CloseProgram(const Process& rt, JobState& job) {
  try {
    if (rt.Mode != RunMode::Console) CleanJobTempFolders(rt, job);
  } catch (const std::exception& e) {
    // What is left goes with the next clean-up of the port folder.
    WriteLog(rt, std::string("Warning: the job's temporary files could not be removed: ") + e.what(), LogNormal);
  }
  if (!rt.Parameters.empty()) WriteLog(rt, " ", LogNormal);
  // The port folder is free for the next job once this one is done with it.
  job.PortLock.release();
}

}  // namespace zorv
