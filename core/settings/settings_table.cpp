#include "core/settings/settings_table.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace zorv {
namespace {

#define ZORV_SETTING(name, stores, type, def, flags) \
  SettingDeclaration{name, static_cast<std::uint16_t>(stores), SettingType::type, def, static_cast<std::uint8_t>(flags)},
constexpr SettingDeclaration kTable[] = {
#include "core/settings/settings_table.def"
#include "core/settings/settings_table_unstored.def"
};
#undef ZORV_SETTING

const std::unordered_map<std::string_view, const SettingDeclaration*>& Index() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const SettingDeclaration*> map;
    for (const auto& d : kTable) map.emplace(d.name, &d);
    return map;
  }();
  return index;
}

}  // namespace

std::span<const SettingDeclaration> SettingsTable() { return kTable; }

const SettingDeclaration* FindSetting(std::string_view name) {
  const auto& index = Index();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

const SettingDeclaration& DeclaredSetting(std::string_view name) {
  const SettingDeclaration* d = FindSetting(name);
  if (!d) throw std::logic_error("undeclared setting " + std::string(name));
  return *d;
}

void RequireSettingType(const SettingDeclaration& d, SettingType type) {
  if (d.type != type) throw std::logic_error("setting " + std::string(d.name) + " is of another type");
}

}  // namespace zorv
