// The "Form Variables" help window: the system, user and form variables as
// lines "%name% = description"; a click on such a line copies its variable
// for pasting into a field.
#pragma once

#include <optional>
#include <string>

#include "console/console_session.h"

namespace zorv {

// The three lists the window shows, CR LF between lines.
std::string SystemVariablesList(const Process& rt);
std::string UserVariablesList();
std::string FormVariablesList(const Process& rt);

// Shows the window (F1 on the main window), its lists filled afresh.
void ShowFormVariables(ConsoleSession& session);
// F3 or Escape in the window.
void CloseFormVariables(ConsoleSession& session);
// The variable of the line holding byte `caret` of `text`: from the line's
// leading "%" through the next "%"; nothing for a line that does not begin
// with "%" or a caret at the very start.
std::optional<std::string> VariableAtCaret(const std::string& text, std::size_t caret);

}  // namespace zorv
