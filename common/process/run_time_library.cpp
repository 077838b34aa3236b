/*
 * Loads a library with its symbols bound up front; after a failed load every look-up gives null.
 */
#include "common/process/run_time_library.h"

#include <dlfcn.h>

namespace zorv {

RunTimeLibrary::RunTimeLibrary(const char* fileName) : handle_(::dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {}

void* RunTimeLibrary::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

}  // namespace zorv
