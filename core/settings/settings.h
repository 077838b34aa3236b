// The values of all settings, with typed access and change notification.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/settings/setting_handles.h"

namespace zorv {

// The lines of a text joined by '\n', as a lines setting holds them (none for
// an empty text).
std::vector<std::string> SplitSettingLines(std::string_view joined);

// Who changed a value: only the user's edits make the settings dirty.
enum class SettingOrigin { User, Program, Restore };

class Settings {
 public:
  using Listener = std::function<void(std::string_view name, SettingOrigin)>;

  // Every declared setting at its default.
  Settings();

  // Typed access through the handles of core/settings/setting_handles.h.
  const std::string& text(TextSetting setting) const;
  std::vector<std::string> lines(LinesSetting setting) const;
  bool checked(BoolSetting setting) const;
  // Whole number; a text that is no number reads as `fallback`.
  long long value(IntSetting setting, long long fallback = 0) const;

  void set(TextSetting setting, std::string_view value, SettingOrigin origin = SettingOrigin::Program);
  void setLines(LinesSetting setting, const std::vector<std::string>& lines,
                SettingOrigin origin = SettingOrigin::Program);
  void setChecked(BoolSetting setting, bool on, SettingOrigin origin = SettingOrigin::Program);
  void setValue(IntSetting setting, long long number, SettingOrigin origin = SettingOrigin::Program);
  // Back to the declared default.
  template <SettingType T>
  void reset(SettingHandle<T> setting, SettingOrigin origin = SettingOrigin::Program) {
    reset(setting.declaration(), origin);
  }

  // By declaration, for code that walks the table (the stores, zorvtool): the
  // value as the stores hold it ("1"/"0", decimal text, lines joined by '\n').
  const std::string& stored(const SettingDeclaration& d) const;
  void setStored(const SettingDeclaration& d, std::string_view text, SettingOrigin origin = SettingOrigin::Program);
  void reset(const SettingDeclaration& d, SettingOrigin origin = SettingOrigin::Program);

  // Called after every change of a value.
  void onChange(Listener listener);

  // Changes with every change of a value: a value worked out from settings
  // stays good while their generation is the one it was worked out at.
  // Generations are unique to a history of changes, so a copy has its
  // original's until either changes.
  std::uint64_t generation() const { return generation_; }

  bool dirty() const { return dirty_; }
  void clearDirty() { dirty_ = false; }
  // An edit held outside the settings (a table row the console edits):
  // unsaved work as much as a setting the user changed.
  void markDirty() { dirty_ = true; }

 private:
  std::string& slot(std::string_view name);
  const std::string& slot(std::string_view name) const;
  void store(std::string_view name, std::string_view value, SettingOrigin origin);
  void changed(std::string_view name, SettingOrigin origin);

  // One value per declaration, in the order of the settings table: a new
  // Settings is one block of defaults, not a map built entry by entry.
  std::vector<std::string> values_;
  std::vector<Listener> listeners_;
  bool dirty_ = false;
  std::uint64_t generation_;
};

}  // namespace zorv
