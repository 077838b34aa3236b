// Anyone who can print can write document text, and document text can name
// files: attachments, overlays, values that end up in file masks. Such files
// are taken only from a few folders: the attachment folder, the job's own
// working folders, the printing user's folder tree and the folders an
// administrator lists in AllowedAttachmentFolders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// The folders attachments may come from.
std::vector<std::string> AllowedAttachmentFolders(const Process& rt, const JobState& job);

// True when the file (symbolic links followed) lies inside one of them.
bool IsAllowedAttachmentFile(const Process& rt, const JobState& job, std::string_view path);

// The same test; a refusal is written to the job log.
bool CheckAttachmentAllowed(const Process& rt, JobState& job, std::string_view path);

}  // namespace zorv
