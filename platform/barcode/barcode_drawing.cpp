#include "platform/barcode/barcode_drawing.h"

#include <cmath>
#include <memory>

#include "platform/barcode/symbol_drawing_library.h"
#include "platform/barcode/zint_library.h"

namespace zorv::barcode {
namespace {

// Saves and restores the drawing state around a step.
class SavedState {
 public:
  explicit SavedState(cairo_t* cr) : cr_(cr) { SymbolDrawingCalls().cairo_save(cr_); }
  ~SavedState() { SymbolDrawingCalls().cairo_restore(cr_); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  cairo_t* cr_;
};

struct SymbolDeleter {
  const ZintLibrary* zint;
  void operator()(zint_symbol* s) const { zint->ZBarcode_Delete(s); }
};

void DrawHexagon(cairo_t* cr, const zint_vector_hexagon& h) {
  const SymbolDrawingLibrary& cairo = SymbolDrawingCalls();
  const double r = h.diameter / 2;
  const double start = (h.rotation == 90 || h.rotation == 270) ? 0 : M_PI / 2;
  for (int i = 0; i < 6; ++i) {
    const double a = start + i * M_PI / 3;
    const double px = h.x + r * std::cos(a), py = h.y + r * std::sin(a);
    if (i == 0)
      cairo.cairo_move_to(cr, px, py);
    else
      cairo.cairo_line_to(cr, px, py);
  }
  cairo.cairo_close_path(cr);
  cairo.cairo_fill(cr);
}

void DrawVector(cairo_t* cr, const zint_vector& v) {
  const SymbolDrawingLibrary& cairo = SymbolDrawingCalls();
  cairo.cairo_set_source_rgb(cr, 1, 1, 1);
  cairo.cairo_rectangle(cr, 0, 0, v.width, v.height);
  cairo.cairo_fill(cr);
  for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
    if (r->colour == 8)
      cairo.cairo_set_source_rgb(cr, 1, 1, 1);
    else
      cairo.cairo_set_source_rgb(cr, 0, 0, 0);
    cairo.cairo_rectangle(cr, r->x, r->y, r->width, r->height);
    cairo.cairo_fill(cr);
  }
  cairo.cairo_set_source_rgb(cr, 0, 0, 0);
  for (const zint_vector_hexagon* h = v.hexagons; h; h = h->next) DrawHexagon(cr, *h);
  for (const zint_vector_circle* c = v.circles; c; c = c->next) {
    if (c->colour)
      cairo.cairo_set_source_rgb(cr, 1, 1, 1);
    else
      cairo.cairo_set_source_rgb(cr, 0, 0, 0);
    cairo.cairo_new_sub_path(cr);
    cairo.cairo_arc(cr, c->x, c->y, c->diameter / 2, 0, 2 * M_PI);
    if (c->width > 0) {
      cairo.cairo_set_line_width(cr, c->width);
      cairo.cairo_stroke(cr);
    } else {
      cairo.cairo_fill(cr);
    }
  }
  cairo.cairo_set_source_rgb(cr, 0, 0, 0);
  cairo.cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (const zint_vector_string* s = v.strings; s; s = s->next) {
    const std::string text(reinterpret_cast<const char*>(s->text), static_cast<std::size_t>(s->length));
    cairo.cairo_set_font_size(cr, s->fsize);
    cairo_text_extents_t e;
    cairo.cairo_text_extents(cr, text.c_str(), &e);
    double x = s->x;
    if (s->halign == 0) x -= e.x_advance / 2;
    if (s->halign == 2) x -= e.x_advance;
    cairo.cairo_move_to(cr, x, s->y);
    cairo.cairo_show_text(cr, text.c_str());
  }
}

}  // namespace

void PlaceInRegion(const std::string& alignment, const Region& region, double width, double height, double& x,
                   double& y) {
  const double middle = std::round((region.Top + region.Bottom) / 2);
  if (alignment == "lt") {
    x = region.Left, y = region.Top;
  } else if (alignment == "lc") {
    x = region.Left, y = middle - std::round(height / 2);
  } else if (alignment == "rb") {
    x = region.Right - width, y = region.Bottom - height;
  } else if (alignment == "rt") {
    x = region.Right - width, y = region.Top;
  } else if (alignment == "rc") {
    x = region.Right - width, y = middle - std::round(height / 2);
  } else {
    x = region.Left, y = region.Bottom - height;
  }
}

DrawResult DrawBarcode(cairo_t* cr, const SymbolRequest& request, const std::string& value,
                       const std::string& alignment, double rotationDegrees, const Region& region) {
  return DrawBarcode(Zint(), cr, request, value, alignment, rotationDegrees, region);
}

DrawResult DrawBarcode(const ZintLibrary* zint, cairo_t* cr, const SymbolRequest& request, const std::string& value,
                       const std::string& alignment, double rotationDegrees, const Region& region) {
  DrawResult result;
  if (!zint) {
    result.Error = "The barcode library libzint cannot be loaded";
    return result;
  }
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(zint->ZBarcode_Create(), {zint});
  if (!symbol) {
    result.Error = "Cannot start the barcode library";
    return result;
  }
  symbol->symbology = request.Symbology;
  symbol->scale = request.Scale;
  if (request.Height > 0) symbol->height = request.Height;
  symbol->option_2 = request.Option2;
  symbol->input_mode = UNICODE_MODE;
  const int rc = zint->ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(value.data()),
                                 static_cast<int>(value.size()));
  if (rc >= ZINT_ERROR) {
    result.Error = symbol->errtxt;
    return result;
  }
  if (zint->ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
    result.Error = symbol->errtxt;
    return result;
  }
  const zint_vector& v = *symbol->vector;
  const double angle = rotationDegrees * M_PI / 180;
  const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
  result.Width = v.width * c + v.height * s;
  result.Height = v.width * s + v.height * c;
  const SymbolDrawingLibrary& cairo = SymbolDrawingCalls();
  // The symbol's own text under it is covered when the symbol fits.
  if (region.Right - region.Left >= result.Width) {
    SavedState state(cr);
    cairo.cairo_set_source_rgb(cr, 254 / 255.0, 254 / 255.0, 254 / 255.0);
    cairo.cairo_rectangle(cr, region.Left, region.Top, region.Right - region.Left, region.Bottom - region.Top);
    cairo.cairo_fill(cr);
  }
  double x = 0, y = 0;
  PlaceInRegion(alignment, region, std::round(result.Width), std::round(result.Height), x, y);
  SavedState state(cr);
  cairo.cairo_translate(cr, x + result.Width / 2, y + result.Height / 2);
  cairo.cairo_rotate(cr, -angle);  // counter-clockwise as seen on the page
  cairo.cairo_translate(cr, -v.width / 2.0, -v.height / 2.0);
  DrawVector(cr, v);
  result.Drawn = true;
  return result;
}

}  // namespace zorv::barcode
