// Paths that arrive in Windows form (settings migrated from Windows, table
// rows, documents, hand-over files) become local paths here, and only here.
// Drive letters and UNC prefixes map to local folders through the
// administrator's map file zorvdata/pathmap.txt (one
// "<windows prefix>=<local folder>" a line, e.g. "Z:\=/srv/share/" or
// "\\fileserver\archive\=/mnt/archive/").
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

struct Process;

struct PathMap {
  // Windows prefix with a trailing backslash, and the local folder with '/'.
  std::vector<std::pair<std::string, std::string>> Entries;
  // Paths already logged as unmapped: a target refused on every page is
  // logged once. Only the log's memory, so a const map still notes them.
  mutable std::set<std::string> Logged;
};

PathMap LoadPathMap(const std::string& mapFile);

// True for a path that names a Windows drive ("Z:\x", "z:/x", "Z:") or a
// share ("\\server\share\x"): such a path has no meaning on Linux until the
// map names a local folder for it.
bool IsWindowsRootedPath(std::string_view path);

// A path in Windows or local form as a local path: the longest mapped prefix
// (letter case and the kind of separator ignored) is replaced by its folder,
// the rest keeps its letter case, and '\' becomes '/'. nullopt for a drive or
// share the map does not name.
std::optional<std::string> MapWindowsPath(const PathMap& map, std::string_view path);

// MapWindowsPath with the job's map (rt.DrivePathMap). A path that cannot be
// mapped is logged and gives "", so nothing is ever read from or written to
// a file whose name holds the Windows path.
std::string LocalPath(const Process& rt, std::string_view path);
// The log line of a path the map does not name (once per path and process).
void LogUnmappedPath(const Process& rt, std::string_view path);

}  // namespace zorv
