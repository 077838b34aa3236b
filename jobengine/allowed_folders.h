// The folders from which a document may name files (attachments, overlays):
// the attachment folder of the installation, the job's own folder and the
// printing user's folder tree. A path anywhere else, however the document
// spells it, is not taken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv {

std::vector<std::string> AllowedAttachmentFolders(const Runtime& rt);
// True when `path` (made absolute, with "..", and links resolved) lies in
// one of the allowed folders.
bool IsInAllowedFolder(const Runtime& rt, std::string_view path);

}  // namespace zorv
