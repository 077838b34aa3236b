// Closing the console: unsaved edits are saved, the side files written, the
// console's own temp folders removed. busy.txt stays locked until the
// process ends.
#pragma once

#include "console/console_session.h"

namespace zorv {

void CloseConsole(ConsoleSession& session);

}  // namespace zorv
