/*
 * Merges new key lines into one section of an INI text and replaces the file with the result.
 * UpdateSettingsFile passes the merge to RewriteSettingsFile as its change step, so the old text
 * is read, merged and written back under one exclusive lock. The merge itself touches no file: it
 * cuts both texts into line views, looks up the section's old lines by lower-case key and copies
 * whatever it does not replace.
 */
#include "common/files/settings_file_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "common/files/file_lock.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"

namespace zorv {
namespace {

// Each view keeps its LF and points into `text`, which must outlive the result. "a\nb" gives "a\n"
// and "b"; an empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::size_t length = nl == std::string_view::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

// Empty for a line that sets no key: a comment, a header, or one without '='. Only the first '='
// splits, so "Path=a=b" has the key "path".
std::string KeyOf(std::string_view line) {
  const std::string trimmed = Trim(line);
  const std::size_t eq = trimmed.find('=');
  if (eq == std::string::npos || trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[') return {};
  return ToLower(Trim(trimmed.substr(0, eq)));
}

bool IsHeader(std::string_view line, std::string& name) {
  const std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
  name = Trim(trimmed.substr(1, trimmed.size() - 2));
  return true;
}

// Without this, an old last line lacking its line end would run together with a line added after
// it. A bare LF is left as it is.
std::string Ended(std::string_view line) {
  std::string text(line);
  if (text.empty() || text.back() != '\n') text += "\r\n";
  return text;
}

}  // namespace

std::string UpdatedSettingsText(std::string_view old, std::string_view section, std::string_view lines) {
  // The new lines by key, in their order.
  std::vector<std::pair<std::string, std::string>> fresh;
  std::map<std::string, std::size_t> byKey;
  for (std::string_view line : SplitLines(lines)) {
    const std::string key = KeyOf(line);
    if (key.empty()) continue;
    byKey[key] = fresh.size();
    fresh.emplace_back(key, Ended(line));
  }
  std::vector<bool> written(fresh.size(), false);
  std::string out;
  bool inSection = false, sawSection = false;
  auto addRest = [&] {
    for (std::size_t i = 0; i < fresh.size(); ++i)
      if (!written[i]) {
        out += fresh[i].second;
        written[i] = true;
      }
  };
  for (std::string_view line : SplitLines(old)) {
    std::string name;
    if (IsHeader(line, name)) {
      // The next header closes the section, so keys it did not hold yet must go out before that
      // header is copied.
      if (inSection) addRest();
      inSection = EqualsIgnoreCase(name, section);
      sawSection = sawSection || inSection;
      out += Ended(line);
      continue;
    }
    if (inSection) {
      const std::string key = KeyOf(line);
      auto it = byKey.find(key);
      if (!key.empty() && it != byKey.end()) {
        // A repeated old line of the same key is dropped, because its replacement is already out.
        if (!written[it->second]) out += fresh[it->second].second;
        written[it->second] = true;
        continue;
      }
    }
    out += Ended(line);
  }
  if (inSection) addRest();
  if (!sawSection) {
    out += "[" + std::string(section) + "]\r\n";
    addRest();
  }
  return out;
}

std::string RewriteSettingsFile(const std::string& path,
                                const std::function<std::optional<std::string>(const std::string& old)>& change) {
  std::error_code ec;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // The lock has a file of its own because the rename below puts a new file under `path`. It stays
  // in scope until the return, so no other holder can write between the read and the rename.
  const FileLock lock(path + ".lock", FileLock::Mode::Exclusive, 10000);
  if (!lock.locked()) return "cannot lock " + path + ".lock";
  const auto old = ReadWholeFile(path);
  // An existing file that cannot be read must not pass as empty, or the rename would wipe its
  // other keys.
  if (!old && FileExists(path)) return "cannot read " + path;
  const std::optional<std::string> text = change(old ? *old : std::string());
  if (!text) return {};
  std::string temporary = path + ".XXXXXX";
  UniqueFd fd(::mkstemp(temporary.data()));  // mode 0600
  if (!fd.valid()) return "cannot write " + path + ": " + std::strerror(errno);
  // The bytes are flushed before the rename, so a crash does not leave the name on unwritten
  // content.
  const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), *text) && ::fsync(fd.get()) == 0;
  // Saved at once, since closing the descriptor may change errno.
  const int error = errno;
  fd = UniqueFd();
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int renameError = written ? errno : error;
    ::unlink(temporary.c_str());
    return "cannot write " + path + ": " + std::strerror(renameError);
  }
  return {};
}

std::string UpdateSettingsFile(const std::string& path, std::string_view section, std::string_view lines) {
  return RewriteSettingsFile(path, [&](const std::string& old) -> std::optional<std::string> {
    return UpdatedSettingsText(old, section, lines);
  });
}

}  // namespace zorv
