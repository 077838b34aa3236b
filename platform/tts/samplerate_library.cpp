/*
 * Gives the resampling code its libsamplerate function table, filled through the same macro list
 * that declares the table's members.
 */
#include "platform/tts/samplerate_library.h"

namespace zorv::tts {

bool LoadSamplerate(const char* fileName, SamplerateLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, SamplerateLibrary& table) {
    ZORV_SAMPLERATE_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const SamplerateLibrary* Samplerate() {
  return LoadOnce<SamplerateLibrary, LoadSamplerate>(kSamplerateFileName);
}

}  // namespace zorv::tts
