// The client viewer program: a Qt application around one viewer session.
// Without Qt in its interface, so that main() stays Qt-free.
#pragma once

#include "core/process.h"

namespace zorv {

// Runs the viewer until it ends; returns the exit code. ZORV_VIEWER_SCRIPT
// names a script of user actions to run after start-up (gui/script_hook.h);
// its leading `answer` lines answer the questions of the start itself.
int RunViewerProgram(int argc, char** argv, Process& rt);

}  // namespace zorv
