// A page's glyphs grouped into text records as they are drawn, and the
// placing of one glyph on the page: what the drawing device and the reader
// of content streams share, so both give the same records to the bit.
#pragma once

#include <mupdf/fitz.h>

#include <algorithm>
#include <string>

#include "platform/pdftext/text_records.h"

namespace zorv::pdftext {

struct Glyph {
  float ox, oy;    // origin on the baseline
  float ax, ay;    // advance vector
  float size;      // em height on the page
  fz_rect box;     // ascender to descender, origin to advance
  int rgb[3];
  char32_t chars[4];
  int charCount;
};

// A page's glyphs grouped into records in the order they are drawn. Only
// the last glyph is held, for further characters of it (a ligature): kept
// whole, the glyphs of a page of 60 lines came to some 300 KB of fresh
// memory, whose first touch cost more than reading the page.
class RecordBuilder {
 public:
  // Where the page's box lies: records are placed from its top left.
  void SetBounds(fz_rect bounds) { bounds_ = bounds; }

  // The next glyph, to be filled in whole but for the characters past its
  // count; the one before it joins the records.
  Glyph& Next() {
    if (held_) Add(last_);
    held_ = true;
    return last_;
  }

  // A further character of the last glyph.
  void AddCharacter(char32_t c) {
    if (held_ && last_.charCount < 4) last_.chars[last_.charCount++] = c;
  }

  PageRecords Finish();

 private:
  struct Run {
    fz_rect box = fz_empty_rect;
    int rgb[3] = {0, 0, 0};
    float size = 0;
    float dx = 1, dy = 0;      // baseline direction
    float penX = 0, penY = 0;  // where the next glyph would start
  };

  void Add(const Glyph& g);
  void Close();

  fz_rect bounds_ = fz_empty_rect;
  PageRecords records_;
  Run run_;
  // The open run's text, its room kept from run to run: made afresh, a line
  // grew it by three allocations.
  std::string text_;
  bool open_ = false;
  Glyph last_{};
  bool held_ = false;
};

// What every glyph drawn in one font at one glyph matrix (its origin aside)
// under one page matrix shares: worked out once for a run of them.
struct GlyphFrame {
  fz_matrix shape;  // one em of the glyph on the page
  float size;       // the em height on the page
  float lowX, highX, lowY, highY;  // descender to ascender, as page offsets
};

GlyphFrame FrameOf(fz_context* ctx, fz_font* font, fz_matrix trm, fz_matrix ctm);

// A glyph of `advance` ems (fz_advance_glyph), for character `ucs`, whose
// origin is (x, y) before the page matrix `ctm`, filled in `rgb`. Inline:
// it is called for every glyph of every page.
inline void AddGlyph(RecordBuilder& records, const GlyphFrame& frame, float advance, int ucs, float x, float y,
                     const fz_matrix& ctm, const int rgb[3]) {
  Glyph& g = records.Next();
  g.ox = x * ctm.a + y * ctm.c + ctm.e;
  g.oy = x * ctm.b + y * ctm.d + ctm.f;
  g.ax = frame.shape.a * advance;
  g.ay = frame.shape.b * advance;
  g.size = frame.size;
  const float endX = g.ox + g.ax, endY = g.oy + g.ay;
  g.box = {std::min(g.ox, endX) + frame.lowX, std::min(g.oy, endY) + frame.lowY, std::max(g.ox, endX) + frame.highX,
           std::max(g.oy, endY) + frame.highY};
  g.rgb[0] = rgb[0];
  g.rgb[1] = rgb[1];
  g.rgb[2] = rgb[2];
  g.chars[0] = static_cast<char32_t>(ucs);
  g.charCount = 1;
}

// A colour as the records give it: 0-255 a channel.
void ToRgb(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params, int rgb[3]);

}  // namespace zorv::pdftext
