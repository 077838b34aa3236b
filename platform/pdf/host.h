// The calls this library takes from the program that loads it
// (common/process/module_host.h): the library links nothing of common.
#pragma once

#include "common/process/module_host.h"

namespace zorv::pdf {

// Once, before any other call: the loader does it as it loads the library
// (LoadPdfModule).
void UseHost(const ModuleHost& host);

// The program's calls; std::logic_error before UseHost.
const ModuleHost& Host();

}  // namespace zorv::pdf
