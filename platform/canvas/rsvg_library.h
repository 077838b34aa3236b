// librsvg, loaded when a job first draws a metafile page. Linked, it and the
// text and image libraries it brings along cost every job's start, though
// only metafile jobs draw SVG. Its GLib helpers come through it too. Used
// inside platform/canvas only.
#pragma once

#include <librsvg/rsvg.h>

#include "common/process/run_time_library.h"

namespace zorv::canvas {

#define ZORV_RSVG_FUNCTIONS(F) F(rsvg_handle_new_from_file) F(rsvg_handle_render_document) F(g_error_free) F(g_object_unref)

struct RsvgLibrary {
  ZORV_RSVG_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kRsvgFileName = "librsvg-2.so.2";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadRsvg(const char* fileName, RsvgLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const RsvgLibrary* Rsvg();

}  // namespace zorv::canvas
