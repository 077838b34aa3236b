#include "core/settings.h"

#include <stdexcept>

#include "common/text_helpers.h"

namespace zorv {

Settings::Settings() {
  for (const auto& d : SettingsTable()) values_.emplace(d.name, std::string(d.defaultValue));
}

std::string& Settings::slot(std::string_view name) {
  auto it = values_.find(name);
  if (it == values_.end()) throw std::logic_error("undeclared setting " + std::string(name));
  return it->second;
}

const std::string& Settings::slot(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) throw std::logic_error("undeclared setting " + std::string(name));
  return it->second;
}

const std::string& Settings::text(std::string_view name) const { return slot(name); }

std::vector<std::string> Settings::lines(std::string_view name) const {
  std::vector<std::string> out;
  const std::string& v = slot(name);
  if (v.empty()) return out;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = v.find('\n', start);
    out.push_back(v.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

bool Settings::checked(std::string_view name) const {
  const std::string& v = slot(name);
  return v == "1" || EqualsIgnoreCase(v, "true");
}

long long Settings::value(std::string_view name, long long fallback) const {
  const std::string& v = slot(name);
  // Spin edits may hold a fraction; they are read as the nearest integer.
  if (!IsInteger(v)) {
    try {
      std::size_t used = 0;
      std::string t = Trim(v);
      double d = std::stod(t, &used);
      if (used == t.size()) return static_cast<long long>(d < 0 ? d - 0.5 : d + 0.5);
    } catch (...) {
    }
    return fallback;
  }
  return ToIntDef(v, fallback);
}

void Settings::set(std::string_view name, std::string_view value, SettingOrigin origin) {
  std::string& s = slot(name);
  if (s == value) return;
  s.assign(value);
  changed(name, origin);
}

void Settings::setChecked(std::string_view name, bool on, SettingOrigin origin) {
  set(name, on ? "1" : "0", origin);
}

void Settings::setValue(std::string_view name, long long number, SettingOrigin origin) {
  set(name, std::to_string(number), origin);
}

void Settings::setLines(std::string_view name, const std::vector<std::string>& lines, SettingOrigin origin) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\n';
    joined += lines[i];
  }
  set(name, joined, origin);
}

void Settings::reset(std::string_view name, SettingOrigin origin) {
  const SettingDeclaration* d = FindSetting(name);
  if (!d) throw std::logic_error("undeclared setting " + std::string(name));
  set(name, d->defaultValue, origin);
}

void Settings::onChange(Listener listener) { listeners_.push_back(std::move(listener)); }

void Settings::changed(std::string_view name, SettingOrigin origin) {
  if (origin == SettingOrigin::User) dirty_ = true;
  for (auto& l : listeners_) l(name, origin);
}

}  // namespace zorv
