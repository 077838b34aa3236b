#include "common/files/settings_file.h"

#include <cmath>
#include <cstdlib>

#include "common/text/ini_values.h"
#include "common/text/text_helpers.h"
#include "common/text/text_scrambler.h"

namespace zorv {

SettingsSection ReadSettingsSection(std::string_view text, std::string_view section) {
  return ReadIniSection(text, section);
}

std::string LowerKey(std::string_view key) { return ToLower(key); }

std::string ReadStoredText(SettingKind kind, const std::string& raw) {
  std::string value = DecodeIniValue(raw);
  if (kind == SettingKind::Lines) {
    ReplaceAllExact(value, "\r\n", "\n");
    ReplaceAllExact(value, "\n", "\r\n");
  } else if (kind == SettingKind::Secret && StartsWith(value, kScrambledMarker)) {
    const std::string_view hex = std::string_view(value).substr(kScrambledMarker.size());
    auto plain = hex.size() % 2 == 0 ? UnscrambleText(hex) : std::nullopt;
    return plain ? *plain : std::string();
  }
  return value;
}

std::optional<bool> ReadStoredFlag(const std::string& raw) {
  const std::string t = ToLower(Trim(DecodeIniValue(raw)));
  if (t == "1" || t == "true" || t == "yes" || t == "t" || t == "y") return true;
  if (t == "0" || t == "false" || t == "no" || t == "f" || t == "n") return false;
  return std::nullopt;
}

std::optional<int> ReadStoredNumber(const std::string& raw) {
  const std::string t = Trim(DecodeIniValue(raw));
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(value) || std::fabs(value) > 1e9) return std::nullopt;
  return static_cast<int>(std::lround(value));
}

std::string StoredTextLine(std::string_view key, SettingKind kind, const std::string& value) {
  std::string stored = value;
  if (kind == SettingKind::Lines) {
    ReplaceAllExact(stored, "\r\n", "\n");
  } else if (kind == SettingKind::Secret) {
    stored = value.empty() ? std::string() : std::string(kScrambledMarker) + ScrambleText(value);
  }
  return std::string(key) + "=" + EncodeIniValue(stored) + "\r\n";
}

std::string StoredFlagLine(std::string_view key, bool value) {
  return std::string(key) + "=" + (value ? "True" : "False") + "\r\n";
}

std::string StoredNumberLine(std::string_view key, int value) {
  return std::string(key) + "=" + std::to_string(value) + "\r\n";
}

std::string SettingsSectionHeader(std::string_view section) { return "[" + std::string(section) + "]\r\n"; }

bool HoldsClearSecret(const SettingsSection& values, std::string_view secretKey) {
  auto it = values.find(LowerKey(secretKey));
  if (it == values.end()) return false;
  const std::string stored = DecodeIniValue(it->second);
  return !stored.empty() && !StartsWith(stored, kScrambledMarker);
}

}  // namespace zorv
