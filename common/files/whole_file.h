// Files read and written whole. A file written here is replaced in one step
// (written beside it, then renamed), so a reader never sees half of it.
#pragma once

#include <optional>
#include <string>

namespace zorv {

// The file's bytes; nullopt when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes the bytes under a temporary name in the same folder and renames it
// over `path`; creates missing folders. False when nothing was replaced.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// Puts the file `part` in the place of `target` in one step, as a rename
// over it does, and removes what `target` held; without it, as a rename.
// Unlike a rename over a file, it starts no writing out of `part` (ext4
// does that on such a rename, more than half a millisecond): only for files
// that need not survive a crash of the machine whole. False, with the
// reason, when `part` stayed where it was.
bool SwapIntoPlace(const std::string& part, const std::string& target, std::string& error);

// Small file questions and steps that never throw.
bool FileExists(const std::string& path);
// Removes the file when it exists; false when it stayed.
bool RemoveFile(const std::string& path);
// Copies `from` over `to`; false when nothing was copied.
bool CopyFileOver(const std::string& from, const std::string& to);

}  // namespace zorv
