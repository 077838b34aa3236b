// espeak-ng, loaded when a job first speaks. Linked, it cost every job's
// start, though few jobs speak. Used inside platform/tts only.
#pragma once

#include <espeak-ng/espeak_ng.h>

#include "common/process/run_time_library.h"

namespace zorv::tts {

#define ZORV_ESPEAK_FUNCTIONS(F)                                                                                   \
  F(espeak_ng_InitializePath) F(espeak_ng_Initialize) F(espeak_ng_ClearErrorContext) F(espeak_ng_InitializeOutput) \
  F(espeak_ng_GetSampleRate) F(espeak_ListVoices) F(espeak_SetSynthCallback) F(espeak_ng_SetVoiceByName)           \
  F(espeak_ng_SetParameter) F(espeak_ng_GetStatusCodeMessage) F(espeak_ng_Synthesize) F(espeak_ng_Synchronize)     \
  F(espeak_ng_Terminate)

struct EspeakLibrary {
  ZORV_ESPEAK_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kEspeakFileName = "libespeak-ng.so.1";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadEspeak(const char* fileName, EspeakLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const EspeakLibrary* Espeak();

// The library given, or TtsError saying it cannot be loaded.
const EspeakLibrary& LoadedEspeak(const EspeakLibrary* library = Espeak());

}  // namespace zorv::tts
