// libsane, loaded when the viewer first scans. Linked, its dll backend and
// what the backends bring along would load with every viewer, though few
// users scan. Its header still gives the types.
#pragma once

#include <sane/sane.h>
#include <sane/saneopts.h>

#include "common/process/run_time_library.h"

namespace zorv::scan {

#define ZORV_SANE_FUNCTIONS(F)                                                                                  \
  F(sane_init) F(sane_exit) F(sane_get_devices) F(sane_open) F(sane_close) F(sane_get_option_descriptor)        \
  F(sane_control_option) F(sane_get_parameters) F(sane_start) F(sane_read) F(sane_cancel) F(sane_strstatus)

struct SaneLibrary {
  ZORV_SANE_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kSaneFileName = "libsane.so.1";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadSane(const char* fileName, SaneLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const SaneLibrary* Sane();

}  // namespace zorv::scan
