// PCL patching: the command and variable texts of a PCL job removed from its
// spool file, so that the job can be converted again without them.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Replaces the collected command and variable texts in the spool file as
// PCL5cHandling says; each replacement sets SpoolFilePatched.
void PatchPclCommandTexts(Runtime& rt);
// Replaces every occurrence of `search` in the spool file by `replacement`.
void PatchSpoolFile(Runtime& rt, const std::string& search, const std::string& replacement);

}  // namespace zorv
