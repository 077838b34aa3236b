#include "core/settings/settings_value_text.h"

#include <cmath>
#include <cstdlib>

#include "common/text/text_helpers.h"
#include "common/text/text_scrambler.h"

namespace zorv {
namespace {

std::optional<double> ParseNumber(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::string NormalisedLines(std::string_view text) {
  std::string out(text);
  ReplaceAllExact(out, "\r\n", "\n");
  ReplaceAllExact(out, "\r", "\n");
  return out;
}

}  // namespace

std::string_view PropertyOf(std::string_view name) {
  std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::string_view ControlOf(std::string_view name) { return name.substr(0, name.find('.')); }

std::optional<bool> ParseStoredBool(std::string_view text) {
  std::string t = Trim(text);
  for (auto word : {"1", "true", "yes", "t", "y"})
    if (EqualsIgnoreCase(t, word)) return true;
  for (auto word : {"0", "false", "no", "f", "n"})
    if (EqualsIgnoreCase(t, word)) return false;
  return std::nullopt;
}

std::string StoredValueText(const Settings& settings, const SettingDeclaration& d) {
  const std::string& value = settings.stored(d);
  switch (d.type) {
    case SettingType::Bool:
      return settings.checked(BoolSetting::Of(d)) ? "True" : "False";
    case SettingType::Int:
      if (EqualsIgnoreCase(PropertyOf(d.name), "Value"))
        if (auto n = ParseNumber(value)) return std::to_string(std::llround(*n));
      return value;
    default:
      break;
  }
  if ((d.flags & FlagScrambled) && !value.empty()) return std::string(kScrambledMarker) + ScrambleText(value);
  return value;
}

Outcome RestoreStoredValue(Settings& settings, const SettingDeclaration& d, std::string_view stored) {
  constexpr auto kRestore = SettingOrigin::Restore;
  switch (d.type) {
    case SettingType::Bool: {
      auto b = ParseStoredBool(stored);
      if (!b) return Outcome::Failed("not a boolean");
      settings.setChecked(BoolSetting::Of(d), *b, kRestore);
      return {};
    }
    case SettingType::Int: {
      const std::string_view property = PropertyOf(d.name);
      if (EqualsIgnoreCase(property, "Value")) {
        auto n = ParseNumber(stored);
        if (!n) return Outcome::Failed("not a number");
        settings.setValue(IntSetting::Of(d), std::llround(*n), kRestore);
        return {};
      }
      if (IsInteger(stored)) {
        settings.setValue(IntSetting::Of(d), ToIntDef(stored, 0), kRestore);
        return {};
      }
      if (EqualsIgnoreCase(property, "ItemIndex")) {
        // An unreadable selection is no selection.
        settings.setValue(IntSetting::Of(d), -1, kRestore);
        return {};
      }
      return Outcome::Failed("not a whole number");
    }
    default:
      break;
  }
  std::string text = NormalisedLines(stored);
  if ((d.flags & FlagScrambled) && StartsWith(text, kScrambledMarker)) {
    const std::string_view hex = std::string_view(text).substr(kScrambledMarker.size());
    auto plain = hex.size() % 2 == 0 ? UnscrambleText(hex) : std::nullopt;
    if (!plain) return Outcome::Failed("not a scrambled text");
    text = *plain;
  }
  settings.setStored(d, text, kRestore);
  return {};
}

}  // namespace zorv
