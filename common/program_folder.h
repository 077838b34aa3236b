// Where the programs and their folders are: the rule every program follows.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// The folder of the running executable (/proc/self/exe), with a trailing '/';
// the working folder the program was started in when the kernel cannot tell.
std::string ExecutableFolder();
// The program folder, absolute, with a trailing '/': SCRIVANEZORV_HOME when
// set (a relative one taken from the working folder), else
// the folder of the main program, which is the executable's own folder
// unless a program installed elsewhere (the port program) names it.
std::string ProgramFolder(std::string_view mainProgramFolder = {});

}  // namespace zorv
