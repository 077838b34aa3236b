#include "common/name_helpers.h"

#include <filesystem>

#include "common/text_helpers.h"

namespace zorv {

bool IsForbiddenFolderChar(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  if (b < 32) return true;
  switch (c) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
      return true;
    default:
      return false;
  }
}

std::string SafeFolderName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (IsForbiddenFolderChar(c)) c = '_';
  return out;
}

std::string CompactFolderName(std::string_view name) {
  std::string out;
  for (char c : name)
    if (!IsForbiddenFolderChar(c) && c != ' ') out += c;
  return out;
}

std::string StripFolderName(std::string_view name) {
  std::string out;
  for (char c : name)
    if (!IsForbiddenFolderChar(c)) out += c;
  return out;
}

std::string TrueCaseFileName(std::string_view path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p{std::string(path)};
  fs::path folder = p.parent_path();
  std::string name = p.filename().string();
  if (fs::is_regular_file(p, ec)) {
    // Linux names are case-exact: the name as given is the name on disk,
    // unless only a differently cased twin matched through a fallback.
    return std::string(path);
  }
  if (name.empty() || !fs::is_directory(folder.empty() ? fs::path(".") : folder, ec)) return std::string(path);
  for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
    if (entry.is_regular_file(ec) && EqualsIgnoreCase(entry.path().filename().string(), name)) {
      std::string f(path.substr(0, path.size() - name.size()));
      return f + entry.path().filename().string();
    }
  }
  return std::string(path);
}

}  // namespace zorv

namespace zorv {

std::string UserFolderName(std::string_view user) {
  std::string name = ToLower(SafeFolderName(user));
  if (!name.empty() && name.find_first_not_of('.') == std::string::npos) name = std::string(name.size(), '_');
  return name;
}

}  // namespace zorv
