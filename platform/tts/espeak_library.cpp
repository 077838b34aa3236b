#include "platform/tts/espeak_library.h"

#include "common/run_time_library.h"
#include "platform/tts/tts_error.h"

namespace zorv::tts {

bool LoadEspeak(const char* fileName, EspeakLibrary& library) {
  RunTimeLibrary espeak(fileName);
  if (!espeak.Loaded()) return false;
#define ZORV_ESPEAK_RESOLVE(name) espeak.Resolve(library.name, #name);
  ZORV_ESPEAK_FUNCTIONS(ZORV_ESPEAK_RESOLVE)
#undef ZORV_ESPEAK_RESOLVE
  return espeak.Complete();
}

const EspeakLibrary* Espeak() {
  static EspeakLibrary library;
  static const EspeakLibrary* const loaded = LoadEspeak(kEspeakFileName, library) ? &library : nullptr;
  return loaded;
}

const EspeakLibrary& LoadedEspeak(const EspeakLibrary* library) {
  if (!library) throw TtsError("The speech library libespeak-ng cannot be loaded");
  return *library;
}

}  // namespace zorv::tts
