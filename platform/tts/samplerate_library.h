// libsamplerate, loaded when speech is first converted to another rate.
// Linked, it cost every job's start, though few jobs speak. Used inside
// platform/tts only.
#pragma once

#include <samplerate.h>

#include "common/process/run_time_library.h"

namespace zorv::tts {

#define ZORV_SAMPLERATE_FUNCTIONS(F) \
  F(src_short_to_float_array) F(src_float_to_short_array) F(src_simple) F(src_strerror)

struct SamplerateLibrary {
  ZORV_SAMPLERATE_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kSamplerateFileName = "libsamplerate.so.0";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadSamplerate(const char* fileName, SamplerateLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const SamplerateLibrary* Samplerate();

}  // namespace zorv::tts
