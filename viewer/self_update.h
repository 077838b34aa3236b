// Updates rename a new program into place (writing over a running program
// fails). The running viewer notices at its tick that the file it was
// started from is no longer its own and starts the new one in its place.
#pragma once

#include <string>

namespace zorv {

// The file the viewer was started from, absolute: `argv0` when it names a
// path (a link keeps its edition), else the running executable.
std::string StartPathOf(const std::string& argv0);
// True when `startPath` now holds another file than the running executable.
bool ProgramReplaced(const std::string& startPath);
// Runs the program at `startPath` in this process, as `argv0` and without
// parameters; returns only when that fails.
void RunReplacedProgram(const std::string& startPath, const std::string& argv0);

}  // namespace zorv
