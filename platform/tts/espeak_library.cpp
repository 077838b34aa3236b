/*
 * Fills the table of espeak-ng functions from the shared library. The macro list that declares the
 * table's members also drives their lookup in LoadEspeak, so a function added to it is covered in
 * both places.
 */
#include "platform/tts/espeak_library.h"

#include "common/process/run_time_library.h"
#include "platform/tts/tts_error.h"

namespace zorv::tts {

bool LoadEspeak(const char* fileName, EspeakLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, EspeakLibrary& table) {
    ZORV_ESPEAK_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const EspeakLibrary* Espeak() { return LoadOnce<EspeakLibrary, LoadEspeak>(kEspeakFileName); }

const EspeakLibrary& LoadedEspeak(const EspeakLibrary* library) {
  if (!library) throw TtsError("The speech library libespeak-ng cannot be loaded");
  return *library;
}

}  // namespace zorv::tts
