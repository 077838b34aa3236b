#include "console/console_controls.h"

#include <algorithm>
#include <set>

namespace zorv {
namespace {

constexpr WidgetKind LineEdit = WidgetKind::LineEdit, Password = WidgetKind::Password, FileEdit = WidgetKind::FileEdit,
                     ReadOnly = WidgetKind::ReadOnly, EditCombo = WidgetKind::EditCombo, Combo = WidgetKind::Combo,
                     CheckBox = WidgetKind::CheckBox, Choice = WidgetKind::Choice, Radio = WidgetKind::Radio, Toggle = WidgetKind::Toggle, SpinBox = WidgetKind::SpinBox,
                     Slider = WidgetKind::Slider, Memo = WidgetKind::Memo, CheckList = WidgetKind::CheckList,
                     Label = WidgetKind::Label, FormSelector = WidgetKind::FormSelector, Hidden = WidgetKind::Hidden,
                     WindowBuilt = WidgetKind::WindowBuilt;

constexpr ConsoleControl kRows[] = {
#define ZORV_CONSOLE_CONTROL(control, page, group, kind, caption, items) {control, page, group, kind, caption, items},
#include "console/console_controls.def"
#undef ZORV_CONSOLE_CONTROL
};

std::string_view ControlName(std::string_view setting) { return setting.substr(0, setting.find('.')); }

int PageOfStores(std::uint16_t stores) {
  if (stores & (StoreForm | StoreFormLanguage)) return PageVariables;
  return PageSetup;
}

}  // namespace

std::span<const ConsoleControl> ConsoleControlRows() { return kRows; }

const ConsoleControl* FindConsoleControl(std::string_view control) {
  for (const ConsoleControl& row : kRows)
    if (row.Control == control) return &row;
  return nullptr;
}

std::vector<ConsoleControl> ConsoleControls() {
  std::vector<ConsoleControl> controls(std::begin(kRows), std::end(kRows));
  std::set<std::string_view> seen;
  for (const ConsoleControl& row : kRows) seen.insert(row.Control);
  for (const SettingDeclaration& d : SettingsTable()) {
    // The viewer's own settings have no place on the console's pages.
    if (!(d.stores & kConsoleStores)) continue;
    const std::string_view control = ControlName(d.name);
    if (!seen.insert(control).second) continue;
    controls.push_back(ConsoleControl{control, PageOfStores(d.stores), "Hidden", WidgetKind::Hidden, control, ""});
  }
  return controls;
}

std::vector<const SettingDeclaration*> ControlSettings(std::string_view control) {
  std::vector<const SettingDeclaration*> settings;
  for (const SettingDeclaration& d : SettingsTable())
    if (ControlName(d.name) == control) settings.push_back(&d);
  return settings;
}

std::vector<std::string> ControlItems(const ConsoleControl& control) {
  std::vector<std::string> items;
  std::string_view rest = control.Items;
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    items.emplace_back(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  return items;
}

}  // namespace zorv
