/*
 * Loads the libsndfile functions that WriteSoundFile calls into a table; one macro list both
 * declares and resolves them.
 */
#include "platform/tts/sndfile_library.h"

namespace zorv::tts {

bool LoadSndfile(const char* fileName, SndfileLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, SndfileLibrary& table) {
    ZORV_SNDFILE_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const SndfileLibrary* Sndfile() { return LoadOnce<SndfileLibrary, LoadSndfile>(kSndfileFileName); }

}  // namespace zorv::tts
