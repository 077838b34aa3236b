#include "core/path_map.h"

#include <fstream>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/log/job_log.h"
#include "core/runtime.h"

namespace zorv {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether `path` starts with the map prefix `windows` (which ends in a
// backslash), or is the prefix without it.
bool HasMappedPrefix(std::string_view path, std::string_view windows) {
  const std::string native = NativePath(path);
  const std::string prefix = NativePath(windows);
  if (StartsWithIgnoreCase(native, prefix)) return true;
  return EqualsIgnoreCase(native, std::string_view(prefix).substr(0, prefix.size() - 1));
}

}  // namespace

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
    if (!IsSeparator(windows.back())) windows += '\\';
    windows.back() = '\\';
    map.Entries.emplace_back(windows, WithTrailingSlash(NativePath(local)));
  }
  return map;
}

bool IsWindowsRootedPath(std::string_view path) {
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') return true;
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && !IsSeparator(path[2]);
}

std::optional<std::string> MapWindowsPath(const PathMap& map, std::string_view path) {
  // The longest matching prefix wins, so a share inside a mapped share maps.
  const std::pair<std::string, std::string>* best = nullptr;
  for (const auto& e : map.Entries)
    if (HasMappedPrefix(path, e.first) && (!best || e.first.size() > best->first.size())) best = &e;
  if (best) return best->second + NativePath(path.substr(std::min(path.size(), best->first.size())));
  if (IsWindowsRootedPath(path)) return std::nullopt;
  return NativePath(path);
}

std::string LocalPath(const Process& rt, std::string_view path) {
  if (auto local = MapWindowsPath(rt.DrivePathMap, path)) return *local;
  LogUnmappedPath(rt, path);
  return {};
}

void LogUnmappedPath(const Process& rt, std::string_view path) {
  if (!rt.DrivePathMap.Logged.emplace(path).second) return;
  WriteLog(rt, "No local folder for " + std::string(path) + " in zorvdata/pathmap.txt: the path is not used",
           LogNormal);
}

}  // namespace zorv
