#include "console/gui/form_variables_window.h"

namespace zorv {

// The window comes with the variables page; until then F1 shows nothing.
void ShowFormVariablesWindow(ConsoleSession&, QWidget*) {}

}  // namespace zorv
