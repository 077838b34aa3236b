#include "platform/pdftext/records_device.h"

#include <cstring>

namespace zorv::pdftext {
namespace {

// Identity of a text object beyond its address, which MuPDF may reuse.
struct TextStamp {
  const fz_text* text = nullptr;
  float x = 0, y = 0;
  int gid = 0;
  fz_matrix ctm{};
  bool operator==(const TextStamp& o) const {
    return text == o.text && x == o.x && y == o.y && gid == o.gid && std::memcmp(&ctm, &o.ctm, sizeof ctm) == 0;
  }
};

struct RecordDevice {
  fz_device super;
  RecordBuilder* records;
  TextStamp lastFilled;
};

TextStamp StampOf(const fz_text* text, fz_matrix ctm) {
  TextStamp s;
  s.text = text;
  s.ctm = ctm;
  if (text->head && text->head->len > 0) {
    s.x = text->head->items[0].x;
    s.y = text->head->items[0].y;
    s.gid = text->head->items[0].gid;
  }
  return s;
}

void AddText(fz_context* ctx, RecordDevice* dev, const fz_text* text, fz_matrix ctm, const int rgb[3]) {
  for (fz_text_span* span = text->head; span; span = span->next) {
    // The glyph matrix differs from glyph to glyph only in its origin.
    const GlyphFrame frame = FrameOf(ctx, span->font, span->trm, ctm);
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item& item = span->items[i];
      if (item.ucs < 0) continue;  // a further glyph of the same character
      if (item.gid < 0) {          // a further character of the same glyph
        dev->records->AddCharacter(static_cast<char32_t>(item.ucs));
        continue;
      }
      AddGlyph(*dev->records, frame, fz_advance_glyph(ctx, span->font, item.gid, 0), item.ucs, item.x, item.y, ctm,
               rgb);
    }
  }
}

void FillText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_colorspace* cs, const float* color,
              float, fz_color_params params) {
  auto* dev = reinterpret_cast<RecordDevice*>(d);
  int rgb[3];
  ToRgb(ctx, cs, color, params, rgb);
  dev->lastFilled = StampOf(text, ctm);
  AddText(ctx, dev, text, ctm, rgb);
}

// Outlined text counts in its stroke colour, unless the same text was also
// filled; clipping and invisible text count in black.
void StrokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float, fz_color_params params) {
  auto* dev = reinterpret_cast<RecordDevice*>(d);
  if (dev->lastFilled == StampOf(text, ctm)) return;
  int rgb[3];
  ToRgb(ctx, cs, color, params, rgb);
  AddText(ctx, dev, text, ctm, rgb);
}

void OtherText(fz_context* ctx, RecordDevice* dev, const fz_text* text, fz_matrix ctm) {
  if (dev->lastFilled == StampOf(text, ctm)) return;
  const int black[3] = {0, 0, 0};
  dev->lastFilled = StampOf(text, ctm);
  AddText(ctx, dev, text, ctm, black);
}

void ClipText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm, fz_rect) {
  OtherText(ctx, reinterpret_cast<RecordDevice*>(d), text, ctm);
}
void ClipStrokeText(fz_context* ctx, fz_device* d, const fz_text* text, const fz_stroke_state*, fz_matrix ctm, fz_rect) {
  OtherText(ctx, reinterpret_cast<RecordDevice*>(d), text, ctm);
}
void IgnoreText(fz_context* ctx, fz_device* d, const fz_text* text, fz_matrix ctm) {
  OtherText(ctx, reinterpret_cast<RecordDevice*>(d), text, ctm);
}

}  // namespace

void DrawPageText(fz_context* ctx, fz_page* page, RecordBuilder& records) {
  fz_device* device = nullptr;
  fz_var(device);
  fz_try(ctx) {
    auto* dev = reinterpret_cast<RecordDevice*>(fz_new_device_of_size(ctx, sizeof(RecordDevice)));
    device = &dev->super;
    dev->records = &records;
    dev->lastFilled = TextStamp();
    dev->super.fill_text = FillText;
    dev->super.stroke_text = StrokeText;
    dev->super.clip_text = ClipText;
    dev->super.clip_stroke_text = ClipStrokeText;
    dev->super.ignore_text = IgnoreText;
    fz_run_page(ctx, page, device, fz_identity, nullptr);
    fz_close_device(ctx, device);
  }
  fz_always(ctx) { fz_drop_device(ctx, device); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace zorv::pdftext
