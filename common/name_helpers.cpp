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

std::string TrueCaseFileName(std::string_view path, const FolderListings& listings) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p{std::string(path)};
  if (fs::is_regular_file(p, ec)) {
    // Linux names are case-exact: the name as given is the name on disk,
    // unless only a differently cased twin matched through a fallback.
    return std::string(path);
  }
  const std::string name = p.filename().string();
  if (name.empty()) return std::string(path);
  auto stored = listings.FindIgnoringCase(p.parent_path().string(), name);
  if (!stored) return std::string(path);
  return std::string(path.substr(0, path.size() - name.size())) + *stored;
}

std::string TrueCaseFileName(std::string_view path) { return TrueCaseFileName(path, FolderListings()); }

}  // namespace zorv

namespace zorv {

std::string UserFolderName(std::string_view user) {
  std::string name = ToLower(SafeFolderName(user));
  if (!name.empty() && name.find_first_not_of('.') == std::string::npos) name = std::string(name.size(), '_');
  return name;
}

}  // namespace zorv
