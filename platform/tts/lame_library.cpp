/*
 * Fills the LAME function table from the shared library, looking up the same macro list that
 * declares its members.
 */
#include "platform/tts/lame_library.h"

namespace zorv::tts {

bool LoadLame(const char* fileName, LameLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, LameLibrary& table) {
    ZORV_LAME_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const LameLibrary* Lame() { return LoadOnce<LameLibrary, LoadLame>(kLameFileName); }

}  // namespace zorv::tts
