#include "core/settings/settings_store_ini.h"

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

}  // namespace

bool RestoreIniStore(Runtime& rt, StoreId id) {
  return RestoreIniSection(rt, StoreFile(rt, id), kIniSection, StoreKeys(id));
}

Outcome SaveIniStore(Runtime& rt, StoreId id) {
  const std::string file = StoreFile(rt, id);
  if (file.empty()) return Outcome::Failed("the store has no settings file");
  return SaveIniSection(rt, file, kIniSection, StoreKeys(id));
}

bool RestoreIniSection(Runtime& rt, const std::string& file, std::string_view section,
                       const std::vector<const SettingDeclaration*>& keys) {
  if (file.empty()) return false;
  auto bytes = ReadWholeFile(file);
  if (!bytes) return false;

  std::unordered_map<std::string, std::string> values;  // lower-case key -> raw value
  int unreadable = 0;
  bool inSection = false;
  for (const std::string& line : SplitLines(StoredTextToUtf8(*bytes))) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (IsSection(trimmed)) {
      inSection = IsSectionNamed(trimmed, section);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || Trim(line.substr(0, eq)).empty()) {
      ++unreadable;
      continue;
    }
    if (inSection) values.emplace(ToLower(Trim(line.substr(0, eq))), line.substr(eq + 1));
  }

  StoreWarnings warnings;
  for (const SettingDeclaration* d : keys) {
    auto it = values.find(ToLower(KeyName(*d)));
    if (it == values.end()) continue;
    const Outcome restored = RestoreStoredValue(rt.settings, *d, DecodeIniValue(it->second));
    if (restored.failed()) warnings.value(d->name, restored.Failure);
  }
  warnings.unreadableLines(unreadable);
  warnings.log(rt, "settings file " + file);
  return true;
}

Outcome SaveIniSection(Runtime& rt, const std::string& file, std::string_view section,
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
