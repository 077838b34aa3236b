// The calls this library takes from the program that loads it
// (common/process/module_host.h): the library links nothing of common, so its pages
// are shared out on the program's one worker pool.
#pragma once

#include "common/process/module_host.h"

namespace zorv::pdftext {

// Once, before any other call: the loader does it as it loads the library
// (LoadTextModule), and linked/host_at_start.cpp in a program that links it.
void UseHost(const ModuleHost& host);

// The program's calls; std::logic_error before UseHost.
const ModuleHost& Host();

}  // namespace zorv::pdftext
