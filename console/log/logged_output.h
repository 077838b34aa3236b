// Opening what a logged job produced, from a row of the main log list. The
// paths come from log rows, which a printed document can steer: only the
// kinds of file the system writes are opened, anything else is shown in the
// file manager, and paths under the user-data folder stay inside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console_session.h"
#include "jobengine/paths/openable_output.h"

namespace zorv {

// `<UserPath>/<relative>` when it stays inside UserPath and exists.
std::optional<std::string> ExistingUnderUserPath(const Process& rt, std::string_view relative);

// A double click on row `row`: its temporary file, else its destination,
// else the destination in the owner's folder: opened, or shown when it is
// no output the system writes.
void OpenLoggedOutput(ConsoleSession& session, int row);
// F10 on row `row`: its destination shown in the file manager, and (as well)
// the same name under the user-data folder.
void ShowLoggedOutputInFolder(ConsoleSession& session, int row);

}  // namespace zorv
