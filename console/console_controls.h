// The console's columns of the settings declaration: for each setting
// control the page, group, widget kind, caption and entries its generated
// widget has (console_controls.def).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_session.h"
#include "core/settings/settings_table.h"

namespace zorv {

enum class WidgetKind {
  LineEdit,
  Password,
  FileEdit,
  ReadOnly,   // a text the program fills in
  EditCombo,  // text with entries to choose from
  Combo,      // an entry by index
  CheckBox,
  Choice,     // one of a set of buttons that exclude each other (the set
              // is named by the entries column); each keeps its own setting
  Radio,      // one of a set of delivery methods (the set named by the
              // entries column): checking one clears the others' settings
  Toggle,     // a button that stays down
  SpinBox,
  Slider,
  Memo,       // lines
  CheckList,  // entries each checked or not
  Label,      // a caption the program keeps
  FormSelector,  // the form box of the form bar
  WindowBuilt,   // a widget the window makes itself (the Log page's lists)
  Hidden,     // kept, never shown
};

struct ConsoleControl {
  std::string_view Control;  // "SMTPHost"
  int Page = 0;              // ConsolePage
  std::string_view Group;    // "Group", or "Tabs>Tab>Group"
  WidgetKind Kind = WidgetKind::LineEdit;
  std::string_view Caption;
  std::string_view Items;    // entries joined by '|', or "min|max"
};

// The rows of console_controls.def.
std::span<const ConsoleControl> ConsoleControlRows();
// Every control that has a declared stored setting, and every row: each
// exactly once, in table order; a stored control without a row is Hidden on
// the page of its store.
std::vector<ConsoleControl> ConsoleControls();
// The declared settings of `control` ("SMTPHost" -> SMTPHost.Text).
std::vector<const SettingDeclaration*> ControlSettings(std::string_view control);
// The entries of a row, split at '|'.
std::vector<std::string> ControlItems(const ConsoleControl& control);
// The row of `control`, or nullptr.
const ConsoleControl* FindConsoleControl(std::string_view control);

}  // namespace zorv
