// libcairo, loaded when a job first draws a page. Linked, it and the X
// libraries it brings along cost every job's start more than a long job's
// text reading, though few jobs draw: barcodes, text layers and metafile
// pages do. Its headers still give the types. Used by the drawing code only.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include "common/process/run_time_library.h"

namespace zorv::canvas {

#define ZORV_CAIRO_FUNCTIONS(F)                                                                                   \
  F(cairo_arc) F(cairo_close_path) F(cairo_create) F(cairo_destroy) F(cairo_fill) F(cairo_font_extents)           \
  F(cairo_identity_matrix) F(cairo_line_to) F(cairo_matrix_init) F(cairo_move_to) F(cairo_new_path)               \
  F(cairo_new_sub_path) F(cairo_pdf_surface_create) F(cairo_pdf_surface_set_size) F(cairo_rectangle)              \
  F(cairo_restore) F(cairo_rotate) F(cairo_save) F(cairo_scale) F(cairo_select_font_face) F(cairo_set_font_size)  \
  F(cairo_set_line_width) F(cairo_set_source_rgb) F(cairo_show_page) F(cairo_show_text) F(cairo_status_to_string) \
  F(cairo_stroke) F(cairo_surface_destroy) F(cairo_surface_finish) F(cairo_surface_status) F(cairo_text_extents)  \
  F(cairo_transform) F(cairo_translate) F(cairo_image_surface_create) F(cairo_image_surface_get_data)              \
  F(cairo_image_surface_get_stride) F(cairo_surface_flush) F(cairo_surface_mark_dirty)                           \
  F(cairo_surface_set_mime_data) F(cairo_set_source_surface) F(cairo_paint)

struct CairoLibrary {
  ZORV_CAIRO_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kCairoFileName = "libcairo.so.2";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadCairo(const char* fileName, CairoLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const CairoLibrary* Cairo();

// The library for code that draws on a context: a context only comes from
// a canvas, which cannot be made without the library.
const CairoLibrary& DrawingCalls();

}  // namespace zorv::canvas
