// PCL patching: the command and variable texts of a PCL job removed from its
// spool file, so that the job can be converted again without them.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The items of PCL5cHandling, index 0 to 7: whether command texts become
// blanks (0-3) or are taken out (4-7), and what becomes of the variable texts.
inline constexpr std::string_view kPclHandlingItems[] = {
    "Replace all command characters with spaces, replace leading and trailing variable characters with spaces (default)",
    "Replace all command characters with spaces, take out leading and trailing variable characters ",
    "Replace all command characters with spaces, replace all variable characters with spaces",
    "Replace all command characters with spaces, take out all variable characters",
    "Take out all command characters, replace leading and trailing variable characters with spaces",
    "Take out all command characters, take out leading and trailing variable characters ",
    "Take out all command characters, replace all variable characters with spaces",
    "Take out all command characters, take out all variable characters",
};
// The last item equal to the control's text (both trimmed); 0 when none is.
int PclHandlingIndex(const Process& rt);

// Replaces the collected command and variable texts in the spool file as
// PCL5cHandling says; each replacement sets SpoolFilePatched.
void PatchPclCommandTexts(const Process& rt, JobState& job);
// Replaces every occurrence of `search` in the spool file by `replacement`
// (both written in the print data's code page).
void PatchSpoolFile(const Process& rt, JobState& job, const std::string& search, const std::string& replacement);
// The byte notation of the search-and-replace tool: bytes "!" to "z" as they
// are (":" doubled), every other byte, and the double quote, as ":" and three
// decimal digits.
std::string EscapeGsarBytes(std::string_view bytes);

}  // namespace zorv
