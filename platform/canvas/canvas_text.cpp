/*
 * Measures and writes single runs of text, setting the font on the context each time. SavedState
 * undoes font and colour afterwards, so nothing carries over between calls.
 */
#include "platform/canvas/canvas_text.h"

#include "platform/canvas/pdf_canvas.h"

namespace zorv::canvas {
namespace {

void UseFont(cairo_t* cr, const TextFont& font) {
  const CairoLibrary& cairo = DrawingCalls();
  cairo.cairo_select_font_face(cr, font.Family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // Points are 1/72 inch, so 12 points at 300 dpi are 12 * 300 / 72 = 50 pixels.
  cairo.cairo_set_font_size(cr, font.Points * font.Dpi / 72.0);
}

void SetColour(cairo_t* cr, Rgb c) {
  DrawingCalls().cairo_set_source_rgb(cr, c.Red / 255.0, c.Green / 255.0, c.Blue / 255.0);
}

}  // namespace

double TextWidth(cairo_t* cr, const TextFont& font, const std::string& utf8) {
  const CairoLibrary& cairo = DrawingCalls();
  SavedState state(cr);
  UseFont(cr, font);
  cairo_text_extents_t e;
  cairo.cairo_text_extents(cr, utf8.c_str(), &e);
  // The advance, unlike the inked width, counts blanks at the end.
  return e.x_advance;
}

void WriteText(cairo_t* cr, const TextFont& font, const std::string& utf8, double left, double top, Rgb colour,
               const Rgb* background) {
  const CairoLibrary& cairo = DrawingCalls();
  SavedState state(cr);
  UseFont(cr, font);
  cairo_font_extents_t fe;
  cairo.cairo_font_extents(cr, &fe);
  if (background) {
    cairo_text_extents_t e;
    cairo.cairo_text_extents(cr, utf8.c_str(), &e);
    SetColour(cr, *background);
    // The box is one font line high, whatever letters the text has.
    cairo.cairo_rectangle(cr, left, top, e.x_advance, fe.ascent + fe.descent);
    cairo.cairo_fill(cr);
  }
  SetColour(cr, colour);
  // Cairo places text by its baseline, which lies one ascent below the top.
  cairo.cairo_move_to(cr, left, top + fe.ascent);
  cairo.cairo_show_text(cr, utf8.c_str());
}

}  // namespace zorv::canvas
