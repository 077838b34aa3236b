/*
 * Makes file and folder names out of free text, and finds the spelling on disk of a path whose
 * letter case may differ. The name functions share one test for forbidden characters and differ in
 * whether they replace or drop them. The path search only looks up names and returns the given
 * path unchanged when it finds no match.
 */
#include "common/text/name_helpers.h"

#include <filesystem>

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"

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

// Replaces one for one, so the length stays the same: "a/b: c" gives "a_b_ c", where
// CompactFolderName gives "abc" and StripFolderName "ab c".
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

// Only the base is shortened: the limit is 239 bytes, so ".pdf" leaves 235 for it. An ending of
// 239 bytes or more leaves no base and is itself kept whole.
std::string FittedFileName(std::string_view base, std::string_view ending) {
  constexpr std::size_t kNameMax = 255 - 16;
  return Utf8Prefix(base, ending.size() < kNameMax ? kNameMax - ending.size() : 0) + std::string(ending);
}

std::string TrueCaseFileName(std::string_view path, const FolderListings& listings) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path given{std::string(path)};
  // Linux names are case-exact: a path that exists is the path on disk.
  if (path.empty() || fs::exists(given, ec)) return std::string(path);
  // Mostly only the last name differs: when its folder is there as given,
  // every folder above it is too, and only that name is looked up.
  const fs::path folder = given.parent_path();
  const std::string last = given.filename().string();
  if (!folder.empty() && !last.empty() && last != "." && last != ".." && fs::is_directory(folder, ec)) {
    auto twin = listings.FindIgnoringCase(folder.string(), last);
    return twin ? (folder / *twin).string() : std::string(path);
  }
  // Walks down from the root, or from an empty path for a relative one, correcting one name at a
  // time. Later names are looked up in the folder already corrected.
  fs::path found = given.root_path();
  for (const fs::path& part : given.relative_path()) {
    const std::string name = part.string();
    fs::path next = found / part;
    if (name.empty() || name == "." || name == ".." || fs::exists(next, ec)) {
      found = std::move(next);
      continue;
    }
    // An empty path cannot be listed, so "." stands in for the lookup without entering the result.
    auto twin = listings.FindIgnoringCase(found.empty() ? std::string(".") : found.string(), name);
    if (!twin) return std::string(path);
    found /= *twin;
  }
  return found.string();
}

std::string TrueCaseFileName(std::string_view path) { return TrueCaseFileName(path, FolderListings()); }

}  // namespace zorv

namespace zorv {

std::string UserFolderName(std::string_view user) {
  std::string name = ToLower(SafeFolderName(user));
  // A name of dots alone could mean the current or parent folder, so ".." becomes "__". An empty
  // name stays empty.
  if (!name.empty() && name.find_first_not_of('.') == std::string::npos) name = std::string(name.size(), '_');
  return name;
}

}  // namespace zorv
