#include "jobengine/paths/file_masks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "core/path_map.h"
#include "core/job/variable_engine.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::u32string Folded(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    out.push_back(FoldCase(DecodeUtf8At(text, i, length)));
    i += length;
  }
  return out;
}

// The mask's folder part (with its '/') and its name part.
// The folder is looked up as an administrator's or a document's name is.
void SplitMask(std::string_view mask, std::string& folder, std::string& name) {
  std::string native = NativePath(mask);
  std::size_t slash = native.rfind('/');
  folder = slash == std::string::npos ? std::string() : TrueCaseFileName(native.substr(0, slash + 1));
  name = slash == std::string::npos ? native : native.substr(slash + 1);
}

std::vector<std::string> Matches(std::string_view mask, bool filesOnly) {
  std::string folder, name;
  SplitMask(mask, folder, name);
  std::vector<std::string> found;
  if (name.empty()) return found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : fs::path(folder), ec)) {
    if (filesOnly && !entry.is_regular_file(ec)) continue;
    const std::string entryName = entry.path().filename().string();
    if (WildcardMatch(name, entryName)) found.push_back(entryName);
  }
  std::sort(found.begin(), found.end());
  for (std::string& f : found) f = folder + f;
  return found;
}

}  // namespace

bool WildcardMatch(std::string_view maskText, std::string_view nameText) {
  const std::u32string mask = Folded(maskText), name = Folded(nameText);
  std::size_t m = 0, n = 0, star = std::u32string::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == U'*') {
      star = m++;
      resume = n;
    } else if (star != std::u32string::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  return m == mask.size();
}

std::vector<std::string> FindFilesByMask(std::string_view mask) { return Matches(mask, true); }

std::string FindFirstFileByMask(std::string_view mask) {
  std::vector<std::string> found = Matches(mask, false);
  return found.empty() ? std::string(kNoFileFound) : found.front();
}

void FileToHexString(const Process& rt, JobState& job, const std::string& path) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.reserve(2 + 2 * bytes.size());
    for (unsigned char b : bytes) {
      text.push_back(kDigits[b >> 4]);
      text.push_back(kDigits[b & 15]);
    }
  }
  job.FileHexText = std::move(text);
}

std::string ExpandFilePath(const Process& rt, JobState& job, std::string_view text) {
  VariableOptions options;
  options.ValuesForFileName = true;
  const std::string expanded = ApplyVariables(rt, job, text, job.identity.VariablesOwner, options);
  // A list (lines, TAB-separated items) maps item by item.
  std::string out, item;
  auto flush = [&] {
    if (!item.empty()) out += LocalPath(rt, Trim(StripDoubleQuotes(item)));
    item.clear();
  };
  for (char c : expanded) {
    if (c == '\r' || c == '\n' || c == '\t') {
      flush();
      out += c;
    } else {
      item += c;
    }
  }
  flush();
  return out;
}

}  // namespace zorv
