// The calls of libcairo that draw a symbol. A symbol is drawn on a canvas
// page, which has loaded libcairo (the job program does not link it): this
// table only finds the functions in the loaded library. Used inside
// platform/barcode only.
#pragma once

#include <cairo.h>

#include "common/process/run_time_library.h"

namespace zorv::barcode {

#define ZORV_SYMBOL_DRAWING_FUNCTIONS(F)                                                                        \
  F(cairo_arc) F(cairo_close_path) F(cairo_fill) F(cairo_line_to) F(cairo_move_to) F(cairo_new_sub_path)        \
  F(cairo_rectangle) F(cairo_restore) F(cairo_rotate) F(cairo_save) F(cairo_select_font_face)                   \
  F(cairo_set_font_size) F(cairo_set_line_width) F(cairo_set_source_rgb) F(cairo_show_text) F(cairo_stroke)     \
  F(cairo_text_extents) F(cairo_translate)

struct SymbolDrawingLibrary {
  ZORV_SYMBOL_DRAWING_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kSymbolDrawingFileName = "libcairo.so.2";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadSymbolDrawing(const char* fileName, SymbolDrawingLibrary& library);

// The library for code that draws on a context: a context only comes from a
// canvas, which cannot be made without libcairo.
const SymbolDrawingLibrary& SymbolDrawingCalls();

}  // namespace zorv::barcode
