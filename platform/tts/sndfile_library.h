// libsndfile, loaded when speech is first saved as OGG, VOX, AU or AIFF:
// few users ever do, and none of the jobs. Used inside platform/tts only.
#pragma once

#include <sndfile.h>

#include "common/process/run_time_library.h"

namespace zorv::tts {

#define ZORV_SNDFILE_FUNCTIONS(F) F(sf_open) F(sf_write_short) F(sf_close) F(sf_strerror) F(sf_format_check)

struct SndfileLibrary {
  ZORV_SNDFILE_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kSndfileFileName = "libsndfile.so.1";

bool LoadSndfile(const char* fileName, SndfileLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const SndfileLibrary* Sndfile();

}  // namespace zorv::tts
