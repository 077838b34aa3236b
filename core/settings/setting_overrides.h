// Values one job or one record uses in place of the settings as loaded: a
// fax sent as mail has its own subject and body, a record its own owner
// password. The loaded settings stay as they are, so the next record reads
// them unchanged.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace zorv {

class SettingOverrides {
 public:
  void set(TextSetting setting, std::string value) { texts_[std::string(setting.name())] = std::move(value); }
  void setLines(LinesSetting setting, std::vector<std::string> lines) {
    lines_[std::string(setting.name())] = std::move(lines);
  }
  bool empty() const { return texts_.empty() && lines_.empty(); }

  // The setting as the job or record sees it.
  const std::string& text(const Settings& settings, TextSetting setting) const {
    const auto i = texts_.find(setting.name());
    return i == texts_.end() ? settings.text(setting) : i->second;
  }
  std::vector<std::string> lines(const Settings& settings, LinesSetting setting) const {
    const auto i = lines_.find(setting.name());
    return i == lines_.end() ? settings.lines(setting) : i->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, std::vector<std::string>, std::less<>> lines_;
};

}  // namespace zorv
