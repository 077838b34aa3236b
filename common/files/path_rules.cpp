#include "common/files/path_rules.h"

#include <filesystem>

namespace zorv {

namespace fs = std::filesystem;

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  while (!out.empty() && out.back() == '/' && out.size() > 1) out.pop_back();
  std::size_t b = 0;
  while (b < name.size() && name[b] == '/') ++b;
  if (out.empty()) return std::string(name);
  if (out != "/") out += '/';
  out.append(name.substr(b));
  return out;
}

std::string WithTrailingSlash(std::string_view folder) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

std::string NativePath(std::string_view windowsOrNative) {
  std::string out(windowsOrNative);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string ConfinedComponent(std::string_view name) {
  // Nothing but dots (or nothing) names the folder itself or its parent.
  if (name.find_first_not_of('.') == std::string_view::npos) return "_";
  std::string out(name);
  for (char& c : out)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  return out;
}

bool IsInsideFolder(std::string_view root, std::string_view path) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(fs::path(std::string(root)), ec), ec);
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(std::string(path)), ec), ec);
  auto ri = r.begin(), pi = p.begin();
  for (; ri != r.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // trailing separator of the root
    if (pi == p.end() || *ri != *pi) return false;
  }
  return true;
}

std::optional<std::string> ConfinedPath(std::string_view root, std::string_view relative) {
  std::string rel = NativePath(relative);
  if (rel.empty() || rel[0] == '/') return std::nullopt;
  std::string joined = JoinPath(root, rel);
  if (!IsInsideFolder(root, joined)) return std::nullopt;
  return joined;
}

}  // namespace zorv
