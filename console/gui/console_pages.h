// The pages of the console's main page control, generated from the console
// columns of the settings declaration (console/console_controls.def): each
// control a widget named after it, in its group box, on its page or on a
// tab of a tab widget of its page; every widget bound to its settings.
#pragma once

#include <QTabWidget>
#include <QWidget>

#include "gui/setting_binder.h"

namespace zorv {

// The object names and captions of the pages, by index.
const char* ConsolePageName(int page);
const char* ConsolePageCaption(int page);

// Adds the fourteen pages to `pageControl` with their generated controls.
// Each page's controls sit in a scroll area that never scrolls sideways.
// Returns the page widgets' content holders by index (where special
// controls of a page can be added).
std::vector<QWidget*> BuildConsolePages(QTabWidget* pageControl, SettingBinder& binder);

}  // namespace zorv
