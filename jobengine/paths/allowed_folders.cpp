#include "jobengine/paths/allowed_folders.h"

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/startup/user_folders.h"

namespace zorv {

namespace {

// The folders from what they are made of; listed once and again only when
// one of the parts changed (a company switch loads other settings).
std::vector<std::string> MakeAllowedFolders(const Process& rt, const JobState& job,
                                            const std::vector<std::string>& configured) {
  std::vector<std::string> folders;
  auto add = [&](const std::string& folder) {
    if (!Trim(folder).empty()) folders.push_back(folder);
  };
  if (!rt.folders.ProgramFolder.empty()) add(JoinPath(rt.folders.ProgramFolder, names::ZorvAttachments));
  if (!rt.folders.DataRoot.empty()) add(JoinPath(rt.folders.DataRoot, names::ZorvAttachments));
  add(job.folders.PortTempFolder);
  add(job.folders.EmailTempFolder);
  add(job.folders.FaxTempFolder);
  if (auto user = UserFolderPath(rt, job.identity.VariablesOwner)) add(*user);
  // A Windows share the path map does not name allows nothing.
  for (const std::string& line : configured) add(MapWindowsPath(rt.DrivePathMap, Trim(line)).value_or(std::string()));
  return folders;
}

}  // namespace

std::vector<std::string> AllowedAttachmentFolders(const Process& rt, const JobState& job) {
  const std::vector<std::string> configured = rt.settings.lines(S::AllowedAttachmentFolders_Lines);
  std::string madeOf;
  for (const std::string* part : {&rt.folders.ProgramFolder, &rt.folders.DataRoot, &job.folders.PortTempFolder,
                                  &job.folders.EmailTempFolder, &job.folders.FaxTempFolder,
                                  &job.identity.VariablesOwner})
    madeOf += *part + '\0';
  madeOf += rt.settings.text(S::UserPath_Text) + '\0';
  for (const std::string& line : configured) madeOf += line + '\n';
  JobLookups& lookups = job.lookups;
  if (lookups.AllowedFoldersMadeOf != madeOf) {
    lookups.AllowedFolders = MakeAllowedFolders(rt, job, configured);
    lookups.AllowedFoldersMadeOf = madeOf;
  }
  return lookups.AllowedFolders;
}

bool IsAllowedAttachmentFile(const Process& rt, const JobState& job, std::string_view path) {
  if (Trim(path).empty()) return false;
  const auto local = MapWindowsPath(rt.DrivePathMap, path);
  if (!local) return false;
  for (const std::string& folder : AllowedAttachmentFolders(rt, job))
    if (IsInsideFolder(folder, *local)) return true;
  return false;
}

bool CheckAttachmentAllowed(const Process& rt, JobState& job, std::string_view path) {
  if (IsAllowedAttachmentFile(rt, job, path)) return true;
  WriteLog(rt, "Attachment refused, outside the allowed folders: " + std::string(path), LogNormal);
  return false;
}

}  // namespace zorv
