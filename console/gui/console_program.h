// The management console program: a Qt application around one console
// session. Without Qt in its interface, so that main() stays Qt-free.
#pragma once

#include "core/runtime.h"

namespace zorv {

// Runs the console for `rt` (whose services the program wired) until its
// window closes; returns the exit code. The session is made on `rt`: its
// process and job are the console's, and core's start-up runs on it whole. ZORV_CONSOLE_SCRIPT names a script
// of user actions to run after start-up (gui/script_hook.h).
int RunConsoleProgram(int argc, char** argv, Runtime& rt);

}  // namespace zorv
