// The first look at a job's data: copies, data type, title, orientation, user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/startup/command_line.h"
#include "core/runtime.h"

namespace zorv {

inline constexpr std::size_t kJobDataHeadBytes = 1024;

// The copies comment "%%BeginNonPPDFeature: NumCopies" anywhere in the file;
// 1 when it is missing, unreadable or not a number. The file is searched a
// block at a time, through one buffer of this size: a buffer as large as
// the file cost a fresh page of memory for every 4 KiB read, some 10 ms for
// a 500-page job on a virtual machine.
inline constexpr std::size_t kCopiesSearchBlock = std::size_t{64} << 10;
int ReadPostScriptCopies(const std::string& spoolFile);
// The first 1024 bytes with every LF stored as CR; nullopt when the file
// cannot be opened, with the system's reason in `error` when given.
std::optional<std::string> ReadJobDataHead(const std::string& spoolFile, std::string* error = nullptr);
// PostScript anywhere in the head, or PDF at its start.
bool IsPostScriptOrPdfHead(std::string_view head);
// The text after `marker` up to the first CR, at most 255 characters, trimmed;
// nullopt when the head lacks the marker.
std::optional<std::string> HeadComment(std::string_view head, std::string_view marker);

// Title, orientation and (when the setting asks) the user from the PostScript
// comments of the head, each logged.
void ReadHeadComments(Runtime& rt);

}  // namespace zorv
