// Windows drive letters and UNC prefixes in stored paths, mapped to local
// folders by the administrator's map file zorvdata/pathmap.txt (one
// "<windows prefix>=<local folder>" a line, e.g. "Z:\=/srv/share/" or
// "\\fileserver\archive\=/mnt/archive/").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

struct PathMap {
  // Windows prefix with a trailing backslash, and the local folder with '/'.
  std::vector<std::pair<std::string, std::string>> Entries;
};

PathMap LoadPathMap(const std::string& mapFile);
// A path in Windows or local form, as a local path: a mapped prefix is
// replaced (letter case ignored), then '\' becomes '/'.
std::string LocalPath(const PathMap& map, std::string_view path);

}  // namespace zorv
