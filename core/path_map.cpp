#include "core/path_map.h"

#include <fstream>

#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "common/utf8_text.h"

namespace zorv {

PathMap LoadPathMap(const std::string& mapFile) {
  PathMap map;
  std::ifstream in(mapFile, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(StoredTextToUtf8(line));
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    std::string local = line;
    std::string windows = Trim(SplitFirst(local, "="));
    local = Trim(local);
    if (windows.empty() || local.empty()) continue;
    if (windows.back() != '\\') windows += '\\';
    map.Entries.emplace_back(windows, WithTrailingSlash(NativePath(local)));
  }
  return map;
}

std::string LocalPath(const PathMap& map, std::string_view path) {
  // The longest matching prefix wins, so a share inside a mapped share maps.
  const std::pair<std::string, std::string>* best = nullptr;
  for (const auto& e : map.Entries)
    if (StartsWithIgnoreCase(path, e.first) && (!best || e.first.size() > best->first.size())) best = &e;
  if (best) return best->second + NativePath(path.substr(best->first.size()));
  return NativePath(path);
}

}  // namespace zorv
