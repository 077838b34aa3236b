// Where the programs and their folders are: the rule every program follows.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// The folder of the running executable (/proc/self/exe), with a trailing '/';
// "./" when the kernel cannot tell.
std::string ExecutableFolder();
// The program folder, with a trailing '/': SCRIVANEZORV_HOME when set, else
// the folder of the main program, which is the executable's own folder
// unless a program installed elsewhere (the port program) names it.
std::string ProgramFolder(std::string_view mainProgramFolder = {});

}  // namespace zorv
