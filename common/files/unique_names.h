// Files a job leaves for a person take a name no other job can take: the
// intended name when it is free, else the same name with "-2", "-3", ...
// before the extension. The name is claimed atomically (a hard link, or an
// exclusive create where the file system has no links), so jobs that end at
// the same moment never overwrite each other's file.
#pragma once

#include <optional>
#include <string>

namespace zorv {

// Copies `from` into `folder` as `stem` + `extension` or the first free
// "<stem>-<n><extension>". The file appears whole under its name. The path
// written; nullopt with the reason in `error` when nothing was written.
std::optional<std::string> CopyUnderUniqueName(const std::string& from, const std::string& folder,
                                               const std::string& stem, const std::string& extension,
                                               std::string& error);

// Moves `from` into `folder` under the first free name as above. The path
// it now has; nullopt with the reason in `error` when it stayed.
std::optional<std::string> MoveUnderUniqueName(const std::string& from, const std::string& folder,
                                               const std::string& stem, const std::string& extension,
                                               std::string& error);

}  // namespace zorv
