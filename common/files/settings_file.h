// A program's settings file as a table of keys: each key of the file's
// section is bound to a field of the program's settings value, with the way
// it is stored. A missing key or an unreadable number or flag keeps the
// field as it was (its default); texts are stored in the INI form of
// common/text/ini_values.h, lines with LF between them, secrets scrambled (a
// clear one, written by hand, is still read).
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace zorv {

enum class SettingKind {
  Text,    // the text as it stands
  Lines,   // CR LF between lines in the value, LF in the file
  Secret,  // scrambled in the file, never logged
  Flag,    // "True"/"False" written; 1/0, yes/no, t/f, y/n read too
  Number,  // a whole number (a decimal one is rounded)
};

template <class T>
struct SettingsFileKey {
  std::string_view Name;  // "<Control>_<Property>"
  SettingKind Kind;
  std::variant<std::string T::*, bool T::*, int T::*> Field;
};

// The raw values of one section of a settings text, by lower-case key.
using SettingsSection = std::map<std::string, std::string>;
SettingsSection ReadSettingsSection(std::string_view text, std::string_view section);
// A key as the section's map holds it.
std::string LowerKey(std::string_view key);

// One stored value read as its kind; nothing when it does not parse.
std::string ReadStoredText(SettingKind kind, const std::string& raw);
std::optional<bool> ReadStoredFlag(const std::string& raw);
std::optional<int> ReadStoredNumber(const std::string& raw);
// The "key=value" line of a value, CR LF ended.
std::string StoredTextLine(std::string_view key, SettingKind kind, const std::string& value);
std::string StoredFlagLine(std::string_view key, bool value);
std::string StoredNumberLine(std::string_view key, int value);

// The keys of `keys` found in `values` set their fields of `into`.
template <class T>
void ApplySettingsKeys(const SettingsSection& values, std::span<const SettingsFileKey<T>> keys, T& into) {
  for (const SettingsFileKey<T>& key : keys) {
    auto it = values.find(LowerKey(key.Name));
    if (it == values.end()) continue;
    if (auto* text = std::get_if<std::string T::*>(&key.Field)) {
      into.**text = ReadStoredText(key.Kind, it->second);
    } else if (auto* flag = std::get_if<bool T::*>(&key.Field)) {
      if (auto value = ReadStoredFlag(it->second)) into.**flag = *value;
    } else if (auto number = ReadStoredNumber(it->second)) {
      into.*std::get<int T::*>(key.Field) = *number;
    }
  }
}

// The lines of `keys` in table order, as ApplySettingsKeys reads them back.
template <class T>
std::string SettingsKeysText(std::span<const SettingsFileKey<T>> keys, const T& from) {
  std::string text;
  for (const SettingsFileKey<T>& key : keys) {
    if (auto* field = std::get_if<std::string T::*>(&key.Field)) text += StoredTextLine(key.Name, key.Kind, from.**field);
    else if (auto* flag = std::get_if<bool T::*>(&key.Field)) text += StoredFlagLine(key.Name, from.**flag);
    else text += StoredNumberLine(key.Name, from.*std::get<int T::*>(key.Field));
  }
  return text;
}

// The section header line, CR LF ended.
std::string SettingsSectionHeader(std::string_view section);

// Whether the section holds `secretKey` in the clear.
bool HoldsClearSecret(const SettingsSection& values, std::string_view secretKey);

}  // namespace zorv
