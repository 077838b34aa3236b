// The console's start: one console per program folder, the settings loaded
// as for any run, then the console's own steps and the finish of start-up;
// and what the window does when it is shown and activated.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console_session.h"

namespace zorv {

enum class ConsoleStart {
  Running,      // the console runs; the session holds busy.txt
  AlreadyOpen,  // another console holds busy.txt; the user was told who
  NoLock,       // busy.txt could not be made: the console ends without a word
};

// busy.txt: a running console holds an flock on it (Linux deletes open
// files, so the lock, not the file, says that a console runs). Needs the
// program folder and the brand. Changes no file when another console runs.
ConsoleStart TakeConsoleLock(ConsoleSession& session);
// `"<user>" on computer "<computer>".`
std::string ConsoleLockText(const std::string& user, const std::string& computer);

// The whole start of a console started as `executable` (argv[0]): lock,
// settings, the console steps and the finish. Anything but Running ends the
// program before a setting, list or file is touched. The session is one made
// on the program's runtime (core's start-up runs on it whole).
ConsoleStart StartConsole(ConsoleSession& session, const std::string& executable);

// The console's steps after the settings were loaded, and the finish.
void ConsoleStartupSteps(ConsoleSession& session);
void FinishConsoleStartup(ConsoleSession& session);
// The window is shown: the form box on the current form.
void SelectFirstForm(ConsoleSession& session);
// The window is activated: the build check, the e-invoice check.
void RunActivationChecks(ConsoleSession& session);

// The codes of the language tabs in the order they show, the default
// language first.
std::vector<std::string> LanguageTabCodes(const std::string& defaultLanguage);
// Moves `language` (any letter case) to the front of `codes`, the others
// keeping their order; false when it is not among them.
bool MoveLanguageToFront(std::vector<std::string>& codes, std::string_view language);

}  // namespace zorv
