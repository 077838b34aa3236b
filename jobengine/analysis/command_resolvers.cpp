// Attachment and overlay files a document names.
#include <filesystem>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/path_map.h"
#include "core/job/variable_engine.h"
#include "jobengine/paths/allowed_folders.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/analysis/command_classification.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// A file under `root` by a name relative to it, its letter case as on disk.
// Most texts name no file: whether one exists at all, in any letter case,
// is asked first, being far cheaper than the confinement check.
std::optional<std::string> FileUnder(const FolderListings& listings, const std::string& root, const std::string& name) {
  const std::string rel = NativePath(name);
  if (rel.empty() || rel[0] == '/' || !IsFile(TrueCaseFileName(JoinPath(root, rel), listings))) return std::nullopt;
  auto path = ConfinedPath(root, rel);
  if (!path) return std::nullopt;
  std::string found = TrueCaseFileName(*path, listings);
  if (!IsFile(found) || !IsInsideFolder(root, found)) return std::nullopt;
  return found;
}

// A file named by its own path: only from the allowed folders (a file
// found elsewhere is refused with a log line).
bool AllowedFile(const Process& rt, JobState& job, const std::string& path) {
  return IsFile(path) && CheckAttachmentAllowed(rt, job, path);
}

}  // namespace

std::string StripAttachmentMarkers(std::string_view name) { return StoredAttachmentName(name); }

bool ResolveOverlay(const Process& rt, JobState& job, std::string& name) {
  const std::string expanded = ApplyVariables(rt, job, name, job.identity.JobOwnerLower);
  if (Trim(expanded).empty() || HasControlCharacters(expanded)) return false;
  if (ToLower(expanded).find(".pdf") == std::string::npos) return false;
  const std::string overlays = JoinPath(rt.folders.DataRoot, names::ZorvOverlays);
  if (!FileUnder(job.lookups.Listings, overlays, LocalPath(rt, expanded))) return false;
  name = expanded;
  return true;
}

bool ResolveAttachment(Runtime& rt, std::string& name) {
  const std::string& user = rt.job.identity.JobOwnerLower;
  const std::string expanded = ApplyVariables(rt, rt.job, name, user);
  if (Trim(expanded).empty() || HasControlCharacters(expanded)) return false;
  JobLookups& lookups = rt.job.lookups;
  if (lookups.RememberNoAttachment && lookups.NoAttachment.count(expanded)) return false;
  const std::string native = LocalPath(rt, expanded);
  if (native.empty()) return false;
  const std::string stored = StoredAttachmentName(native);
  const bool exists = AttachmentFileExists(rt.job, native);
  if (exists && AllowedFile(rt, rt.job, TrueCaseFileName(stored, lookups.Listings))) {
    name = expanded;
    return true;
  }
  const FolderListings& listings = lookups.Listings;
  if (auto path = FileUnder(listings, JoinPath(rt.folders.DataRoot, names::ZorvAttachments), native)) {
    name = *path;
    return true;
  }
  const std::string& port = rt.job.folders.PortTempFolder;
  if (auto path = Trim(port).empty() ? std::nullopt : FileUnder(listings, port, native)) {
    name = *path;
    return true;
  }
  const std::string again = ApplyVariables(rt, rt.job, expanded, user);
  if (again != expanded && !HasControlCharacters(again) && AllowedFile(rt, rt.job, LocalPath(rt, again))) {
    name = again;
    return true;
  }
  // Remembered only when no file was found to refuse (which is logged) and
  // no variable is left that a later page could give another value.
  if (lookups.RememberNoAttachment && !exists && again == expanded && expanded.find('%') == std::string::npos)
    lookups.NoAttachment.insert(expanded);
  return false;
}

}  // namespace zorv
