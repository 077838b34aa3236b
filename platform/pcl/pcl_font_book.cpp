/*
 * Supplies Cairo font faces, glyph indices and advance widths for a font key. EntryFor creates the
 * face and its measuring font when a slot is first used, and Lookup measures a character once and
 * keeps the result there. AdvanceEm and GlyphIndex both go through Lookup, so width and index come
 * from the same measurement.
 */
#include "platform/pcl/pcl_font_book.h"

namespace zorv::pcl {
namespace {

// Glyphs are measured at this size so that rounding inside the font engine
// does not show in the widths.
constexpr double kMeasureSize = 1000.0;

const char* FamilyName(FontFamily family) {
  switch (family) {
    case FontFamily::Mono: return "Liberation Mono";
    case FontFamily::Sans: return "Liberation Sans";
    case FontFamily::Serif: return "Liberation Serif";
  }
  return "Liberation Mono";
}

// Each family has four slots in a row: plain, italic, bold, bold italic. Bold italic of family
// value 1 is 1 * 4 + 2 + 1 = 7. The entry table must have room for four per family.
std::size_t Slot(const FontKey& f) {
  return static_cast<std::size_t>(f.family) * 4 + (f.bold ? 2 : 0) + (f.italic ? 1 : 0);
}

}  // namespace

FontBook::FontBook() : options_(cairo_font_options_create()) {
  // Linear widths: character positions must not depend on a screen grid.
  cairo_font_options_set_hint_metrics(options_.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options_.get(), CAIRO_HINT_STYLE_NONE);
}

FontBook::~FontBook() {
  for (auto& e : entries_) {
    if (e.scaled) cairo_scaled_font_destroy(e.scaled);
    if (e.face) cairo_font_face_destroy(e.face);
  }
}

FontBook::Entry& FontBook::EntryFor(const FontKey& font) {
  Entry& e = entries_[Slot(font)];
  if (!e.face) {
    e.face = cairo_toy_font_face_create(FamilyName(font.family),
                                        font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                        font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, kMeasureSize, kMeasureSize);
    cairo_matrix_init_identity(&identity);
    e.scaled = cairo_scaled_font_create(e.face, &size, &identity, options_.get());
  }
  return e;
}

// The book keeps ownership of the face and releases it in its destructor.
cairo_font_face_t* FontBook::Face(const FontKey& font) { return EntryFor(font).face; }

const FontBook::Glyph& FontBook::Lookup(const FontKey& font, char32_t code) {
  Entry& e = EntryFor(font);
  Glyph* g = nullptr;
  if (code < 256) {
    g = &e.low[code];
  } else {
    g = &e.high[code];
  }
  // A negative advance marks a glyph not yet measured.
  if (g->advance >= 0) return *g;
  // The fallback is stored before measuring, so a failure is remembered too and the character
  // keeps a width of 0.6 em and index 0.
  g->advance = 0.6f;
  g->index = 0;
  if (cairo_scaled_font_status(e.scaled) != CAIRO_STATUS_SUCCESS) return *g;
  char utf8[8];
  int n = 0;
  char32_t c = code;
  if (c < 0x80) {
    utf8[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | (c >> 6));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8[n++] = static_cast<char>(0xE0 | (c >> 12));
    utf8[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(e.scaled, 0, 0, utf8, n, &glyphs, &count, nullptr, nullptr, nullptr) ==
          CAIRO_STATUS_SUCCESS &&
      count >= 1) {
    // Only the first glyph counts, should Cairo return several for the character.
    g->index = glyphs[0].index;
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(e.scaled, glyphs, 1, &extents);
    // Dividing by the measuring size gives a fraction of the em: an advance of 600 becomes 0.6.
    g->advance = static_cast<float>(extents.x_advance / kMeasureSize);
  }
  cairo_glyph_free(glyphs);
  return *g;
}

double FontBook::AdvanceEm(const FontKey& font, char32_t code) { return Lookup(font, code).advance; }

unsigned long FontBook::GlyphIndex(const FontKey& font, char32_t code) { return Lookup(font, code).index; }

}  // namespace zorv::pcl
