#include "core/settings/settings_store_ini.h"

#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/settings/secret_stores.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_store_warnings.h"
#include "core/settings/settings_value_text.h"

namespace zorv {
namespace {

std::string KeyName(const SettingDeclaration& d) {
  return std::string(ControlOf(d.name)) + "_" + std::string(PropertyOf(d.name));
}

// The key of `d` in lower case, as a file's keys are matched: worked out once
// for the declared settings, which every restore walks.
const std::string& LowerKeyName(const SettingDeclaration& d) {
  const std::span<const SettingDeclaration> table = SettingsTable();
  static const std::vector<std::string> lowered = [&table] {
    std::vector<std::string> all;
    all.reserve(table.size());
    for (const SettingDeclaration& each : table) all.push_back(ToLower(KeyName(each)));
    return all;
  }();
  const std::less<const SettingDeclaration*> before;
  if (!before(&d, table.data()) && before(&d, table.data() + table.size()))
    return lowered[static_cast<std::size_t>(&d - table.data())];
  thread_local std::string other;
  other = ToLower(KeyName(d));
  return other;
}

bool IsSection(std::string_view line) { return line.size() >= 2 && line.front() == '[' && line.back() == ']'; }

bool IsSectionNamed(std::string_view line, std::string_view section) {
  return IsSection(line) && EqualsIgnoreCase(Trim(line.substr(1, line.size() - 2)), section);
}

std::vector<std::string> SplitLines(std::string text) {
  if (StartsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// One section of a settings file as read: its keys in lower case with their
// raw values, and how many lines were no setting.
struct ParsedSection {
  std::string file, section, bytes;
  std::unordered_map<std::string, std::string> values;
  int unreadable = 0;
};

// A job restores several stores from one file (the global settings, the form
// names), one after the other. The file is read anew each time; only when its
// bytes are the very ones parsed last does the parse serve again, so a changed
// file is always parsed afresh. The caller holds its parse even when a restore
// it sets off parses another file.
std::shared_ptr<const ParsedSection> ParseSection(const std::string& file, std::string_view section,
                                                  std::string bytes) {
  thread_local std::shared_ptr<const ParsedSection> last;
  if (last && last->file == file && last->section == section && last->bytes == bytes) return last;
  ParsedSection parsed;
  bool inSection = false;
  for (const std::string& line : SplitLines(StoredTextToUtf8(bytes))) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (IsSection(trimmed)) {
      inSection = IsSectionNamed(trimmed, section);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)).empty()) {
      ++parsed.unreadable;
      continue;
    }
    if (inSection) parsed.values.emplace(ToLower(Trim(line.substr(0, eq))), line.substr(eq + 1));
  }
  parsed.file = file;
  parsed.section = std::string(section);
  parsed.bytes = std::move(bytes);
  last = std::make_shared<const ParsedSection>(std::move(parsed));
  return last;
}

}  // namespace

bool RestoreIniStore(Process& rt, StoreId id) {
  return RestoreIniSection(rt, StoreFile(rt, id), kIniSection, StoreKeys(id));
}

Outcome SaveIniStore(Process& rt, StoreId id) {
  const std::string file = StoreFile(rt, id);
  if (file.empty()) return Outcome::Failed("the store has no settings file");
  return SaveIniSection(rt, file, kIniSection, StoreKeys(id));
}

bool RestoreIniSection(Process& rt, const std::string& file, std::string_view section,
                       const std::vector<const SettingDeclaration*>& keys) {
  if (file.empty()) return false;
  auto bytes = ReadWholeFile(file);
  if (!bytes) return false;
  const std::shared_ptr<const ParsedSection> parsed = ParseSection(file, section, std::move(*bytes));

  StoreWarnings warnings;
  for (const SettingDeclaration* d : keys) {
    auto it = parsed->values.find(LowerKeyName(*d));
    if (it == parsed->values.end()) continue;
    const Outcome restored = RestoreStoredValue(rt.settings, *d, DecodeIniValue(it->second));
    if (restored.failed()) warnings.value(d->name, restored.Failure);
  }
  warnings.unreadableLines(parsed->unreadable);
  warnings.log(rt, "settings file " + file);
  return true;
}

Outcome SaveIniSection(Process& rt, const std::string& file, std::string_view section,
                       const std::vector<const SettingDeclaration*>& keys, bool secretMode) {
  std::vector<std::string> lines;
  if (auto bytes = ReadWholeFile(file)) lines = SplitLines(StoredTextToUtf8(*bytes));

  // Our section's keys are rewritten where they stand; new ones go at its end.
  std::unordered_map<std::string, std::string> fresh;
  std::vector<std::string> order;
  for (const SettingDeclaration* d : keys) {
    std::string key = KeyName(*d);
    fresh.emplace(ToLower(key), key + "=" + EncodeIniValue(StoredValueText(rt.settings, *d)));
    order.push_back(ToLower(key));
  }
  std::vector<std::string> out;
  bool inSection = false, found = false;
  auto flush = [&] {
    // Before the blank lines that close the section.
    std::size_t blanks = 0;
    while (blanks < out.size() && Trim(out[out.size() - 1 - blanks]).empty()) ++blanks;
    std::vector<std::string> tail(out.end() - static_cast<std::ptrdiff_t>(blanks), out.end());
    out.resize(out.size() - blanks);
    for (const auto& k : order)
      if (auto it = fresh.find(k); it != fresh.end()) out.push_back(it->second);
    fresh.clear();
    out.insert(out.end(), tail.begin(), tail.end());
  };
  for (const std::string& line : lines) {
    const std::string trimmed = Trim(line);
    if (IsSection(trimmed)) {
      if (inSection) flush();
      inSection = IsSectionNamed(trimmed, section);
      found = found || inSection;
      out.push_back(line);
      continue;
    }
    if (inSection) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos) {
        auto it = fresh.find(ToLower(Trim(line.substr(0, eq))));
        if (it != fresh.end()) {
          out.push_back(it->second);
          fresh.erase(it);
          continue;
        }
      }
    }
    out.push_back(line);
  }
  if (inSection) flush();
  if (!found) {
    while (!out.empty() && Trim(out.back()).empty()) out.pop_back();
    if (!out.empty()) out.emplace_back();
    out.push_back("[" + std::string(section) + "]");
    flush();
  }
  std::string text;
  for (const auto& l : out) text += l + "\r\n";
  // The store may hold passwords: its content is never readable by others.
  const bool created = secretMode && PrepareSecretStore(file, rt.folders.ProgramFolder);
  if (WriteWholeFile(file, text)) {
    if (secretMode) KeepSecretStore(file, rt.folders.ProgramFolder);
    return {};
  }
  if (created) RemoveFile(file);
  WriteLog(rt, "Warning: cannot write settings file " + file, LogNormal);
  return Outcome::Failed("Cannot write " + file);
}

}  // namespace zorv
