// LAME, loaded when speech is first encoded as MP3. Linked, it cost every
// job's start, though few jobs speak. Used inside platform/tts only.
#pragma once

#include <lame/lame.h>

#include "common/process/run_time_library.h"

namespace zorv::tts {

#define ZORV_LAME_FUNCTIONS(F)                                                                                    \
  F(lame_init) F(lame_close) F(lame_set_in_samplerate) F(lame_set_out_samplerate) F(lame_set_num_channels)        \
  F(lame_set_mode) F(lame_set_brate) F(lame_set_quality) F(lame_init_params) F(lame_encode_buffer_interleaved) \
  F(lame_encode_buffer) F(lame_encode_flush)

struct LameLibrary {
  ZORV_LAME_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kLameFileName = "libmp3lame.so.0";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadLame(const char* fileName, LameLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const LameLibrary* Lame();

}  // namespace zorv::tts
