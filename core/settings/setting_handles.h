// Typed handles of declared settings. Code names a setting by its constant
// (S::SMTPHost_Text, generated from the settings table), so a misspelt name
// does not compile and a check box cannot be read as a text. A name made at
// run time ("PDFRun" + n + ".Text") goes through Named(), which checks it
// against the table.
#pragma once

#include <string_view>

#include "core/settings/settings_table.h"

namespace zorv {

template <SettingType T>
class SettingHandle {
 public:
  // The setting declared as `d`, which must be of this handle's type.
  static SettingHandle Of(const SettingDeclaration& d) {
    RequireSettingType(d, T);
    return SettingHandle(d.name);
  }
  // A setting named at run time: declared, and of this handle's type.
  static SettingHandle Named(std::string_view name) { return Of(DeclaredSetting(name)); }

  // "Control.Property", as the stores keep it.
  constexpr std::string_view name() const { return name_; }
  const SettingDeclaration& declaration() const { return DeclaredSetting(name_); }

 private:
  friend struct S;
  constexpr explicit SettingHandle(std::string_view name) : name_(name) {}

  std::string_view name_;
};

using TextSetting = SettingHandle<SettingType::Text>;
using LinesSetting = SettingHandle<SettingType::Lines>;
using BoolSetting = SettingHandle<SettingType::Bool>;
using IntSetting = SettingHandle<SettingType::Int>;

}  // namespace zorv

// struct S: one constant per declared setting.
#include "core/setting_constants.h"
