// The values of all settings, with typed access and change notification.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/settings_table.h"

namespace zorv {

// Who changed a value: only the user's edits make the settings dirty.
enum class SettingOrigin { User, Program, Restore };

class Settings {
 public:
  using Listener = std::function<void(std::string_view name, SettingOrigin)>;

  // Every declared setting at its default.
  Settings();

  // Access by "Control.Property". An undeclared name throws std::logic_error:
  // it is a programming error, never a silent default.
  const std::string& text(std::string_view name) const;
  std::vector<std::string> lines(std::string_view name) const;
  bool checked(std::string_view name) const;
  // Whole number; a text that is no number reads as `fallback`.
  long long value(std::string_view name, long long fallback = 0) const;

  void set(std::string_view name, std::string_view value, SettingOrigin origin = SettingOrigin::Program);
  void setChecked(std::string_view name, bool on, SettingOrigin origin = SettingOrigin::Program);
  void setValue(std::string_view name, long long number, SettingOrigin origin = SettingOrigin::Program);
  void setLines(std::string_view name, const std::vector<std::string>& lines,
                SettingOrigin origin = SettingOrigin::Program);
  // Back to the declared default.
  void reset(std::string_view name, SettingOrigin origin = SettingOrigin::Program);

  // Called after every change of a value.
  void onChange(Listener listener);

  bool dirty() const { return dirty_; }
  void clearDirty() { dirty_ = false; }

 private:
  std::string& slot(std::string_view name);
  const std::string& slot(std::string_view name) const;
  void changed(std::string_view name, SettingOrigin origin);

  std::unordered_map<std::string_view, std::string> values_;
  std::vector<Listener> listeners_;
  bool dirty_ = false;
};

}  // namespace zorv
