#include "platform/pdftext/record_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/pdftext/host.h"

namespace zorv::pdftext {
namespace {

// The length of (x, y); exact without the square root when the vector lies
// on an axis, as upright text has it.
float Length(float x, float y) {
  if (y == 0) return std::fabs(x);
  if (x == 0) return std::fabs(y);
  return std::hypot(x, y);
}

// (x, y) made one long, or (1, 0) when it has no length. On an axis, as
// upright text has it, that needs no division: x / |x| is x's sign and
// y / |x| is y, a zero either way.
void Direction(float x, float y, float& dx, float& dy) {
  if (y == 0 && x != 0 && std::isfinite(x)) {
    dx = x > 0 ? 1.0f : -1.0f;
    dy = y;
    return;
  }
  const float length = Length(x, y);
  dx = length > 0 ? x / length : 1.0f;
  dy = length > 0 ? y / length : 0.0f;
}

bool IsBlankGlyph(const Glyph& g) {
  for (int i = 0; i < g.charCount; ++i)
    if (g.chars[i] != ' ' && g.chars[i] != 0xA0 && g.chars[i] != '\t') return false;
  return true;
}

// fz_union_rect, which the compiler cannot inline from the library: a box
// that is not valid adds nothing, an infinite one takes all.
fz_rect UnionRect(fz_rect a, const fz_rect& b) {
  if (!(b.x0 <= b.x1 && b.y0 <= b.y1)) return a;
  if (!(a.x0 <= a.x1 && a.y0 <= a.y1)) return b;
  if (fz_is_infinite_rect(a)) return a;
  if (fz_is_infinite_rect(b)) return b;
  if (a.x0 > b.x0) a.x0 = b.x0;
  if (a.y0 > b.y0) a.y0 = b.y0;
  if (a.x1 < b.x1) a.x1 = b.x1;
  if (a.y1 < b.y1) a.y1 = b.y1;
  return a;
}

}  // namespace

PageRecords RecordBuilder::Finish() {
  if (held_) Add(last_);
  held_ = false;
  Close();
  return std::move(records_);
}

void RecordBuilder::Add(const Glyph& g) {
  float gdx, gdy;
  Direction(g.ax, g.ay, gdx, gdy);
  const bool blank = IsBlankGlyph(g);
  bool joins = false;
  float along = 0;
  if (open_ && g.rgb[0] == run_.rgb[0] && g.rgb[1] == run_.rgb[1] && g.rgb[2] == run_.rgb[2] &&
      std::fabs(g.size - run_.size) <= 0.05f * run_.size && gdx * run_.dx + gdy * run_.dy > 0.99f) {
    const float ox = g.ox - run_.penX, oy = g.oy - run_.penY;
    along = ox * run_.dx + oy * run_.dy;
    const float across = -ox * run_.dy + oy * run_.dx;
    joins = std::fabs(across) <= 0.25f * run_.size && along >= -0.5f * run_.size && along <= 1.0f * run_.size;
  }
  if (!joins) {
    Close();
    run_ = Run();
    text_.clear();
    std::copy(g.rgb, g.rgb + 3, run_.rgb);
    run_.size = g.size;
    run_.dx = gdx;
    run_.dy = gdy;
    open_ = true;
  } else if (along > 0.12f * run_.size && !text_.empty() && text_.back() != ' ' && !blank) {
    text_.push_back(' ');
  }
  for (int i = 0; i < g.charCount; ++i) {
    const char32_t c = g.chars[i];
    if (c >= 0x20 && c < 0x7F) text_.push_back(static_cast<char>(c));
    else Host().AppendPrintableUtf8(text_, c == 0xA0 || c == '\t' ? U' ' : c);
  }
  if (!blank) run_.box = UnionRect(run_.box, g.box);
  run_.penX = g.ox + g.ax;
  run_.penY = g.oy + g.ay;
}

void RecordBuilder::Close() {
  if (!open_) return;
  open_ = false;
  std::size_t first = text_.find_first_not_of(' ');
  if (first == std::string::npos || fz_is_empty_rect(run_.box)) return;
  std::size_t last = text_.find_last_not_of(' ');
  TextRecord r;
  r.Text.assign(text_, first, last - first + 1);
  r.Left = static_cast<int>(std::lround((run_.box.x0 - bounds_.x0) * kRecordUnitsPerPoint));
  r.Top = static_cast<int>(std::lround((run_.box.y0 - bounds_.y0) * kRecordUnitsPerPoint));
  r.Right = static_cast<int>(std::lround((run_.box.x1 - bounds_.x0) * kRecordUnitsPerPoint));
  r.Bottom = static_cast<int>(std::lround((run_.box.y1 - bounds_.y0) * kRecordUnitsPerPoint));
  r.Red = run_.rgb[0];
  r.Green = run_.rgb[1];
  r.Blue = run_.rgb[2];
  records_.push_back(std::move(r));
}

GlyphFrame FrameOf(fz_context* ctx, fz_font* font, fz_matrix trm, fz_matrix ctm) {
  float ascender = fz_font_ascender(ctx, font);
  float descender = fz_font_descender(ctx, font);
  if (!(ascender > 0.4f && ascender < 1.5f)) ascender = 0.8f;
  if (!(descender <= -0.1f && descender > -0.6f)) descender = -0.2f;  // subset fonts often carry none
  GlyphFrame frame;
  trm.e = trm.f = 0;
  frame.shape = fz_concat(trm, ctm);
  frame.size = Length(frame.shape.c, frame.shape.d);
  if (frame.size <= 0) frame.size = Length(frame.shape.a, frame.shape.b);
  const float ux = frame.shape.c, uy = frame.shape.d;  // one em up the glyph
  const float downX = ux * descender, upX = ux * ascender, downY = uy * descender, upY = uy * ascender;
  // Rounded addition never turns an order round, so the smallest of the
  // four corners' sums is the sum of the smallest terms, to the bit.
  frame.lowX = std::min(downX, upX);
  frame.highX = std::max(downX, upX);
  frame.lowY = std::min(downY, upY);
  frame.highY = std::max(downY, upY);
  return frame;
}

void ToRgb(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params params, int rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (!cs || !color) return;
  float out[3] = {0, 0, 0};
  fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), out, nullptr, params);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<int>(std::clamp(std::lround(out[i] * 255.0f), 0L, 255L));
}

}  // namespace zorv::pdftext
