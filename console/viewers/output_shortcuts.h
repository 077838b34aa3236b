// Quick looks at the folders jobs leave their results in: function keys
// anywhere in the console's window and a click on the form bar. Each shows
// a folder in the file manager; none changes a file.
#pragma once

#include <optional>
#include <string>

#include "console/console_session.h"

namespace zorv {

// The folder of the user the console runs for (the computer's name when
// jobs are owned by machine name); nullopt when no folder can be named.
std::optional<std::string> ConsoleUserFolder(const Process& rt);

enum class FunctionKeyResult { None, Shown, VariablesHelp };
// F10 the user's output tray, F9 the print-copy folder, F8 the scan
// hand-over folder; F1 asks for the variables help window (not in the
// invoice brand). `key` is the key's number (10 for F10).
FunctionKeyResult ConsoleFunctionKey(ConsoleSession& session, int key);
// A click on the form bar's labels: the user's front tray, first pages.
void ShowFrontPaperTray(ConsoleSession& session);

}  // namespace zorv
