// File masks as the job engine writes them ("*" and "?" in the file name,
// letter case ignored), and a file as hexadecimal text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// "*" matches any run of characters, "?" exactly one; case is ignored.
bool WildcardMatch(std::string_view mask, std::string_view name);

// The files (no folders) of the mask's folder whose names match, each as the
// mask's folder + the file's name, in name order.
std::vector<std::string> FindFilesByMask(std::string_view mask);

// The name a file that does not exist stands for.
inline constexpr std::string_view kNoFileFound = "gfsrwqrvwstrewjuykjyrgfr";

// The first entry (files and folders) matching the mask, as the mask's folder
// + its name; kNoFileFound when nothing matches.
std::string FindFirstFileByMask(std::string_view mask);

// FileHexText := "0x" + each byte of the file as two upper-case hex digits
// ("0x" alone for a missing file).
void FileToHexString(const Process& rt, JobState& job, const std::string& path);

// A file or folder name (or a list of them, in lines or TAB-separated) from
// the settings or the document, with its variables expanded for the job's
// user and each name made local (path_map.h). Values from the job, its user
// or its document cannot add folders; folder placeholders stay paths.
std::string ExpandFilePath(const Process& rt, JobState& job, std::string_view text);

}  // namespace zorv
