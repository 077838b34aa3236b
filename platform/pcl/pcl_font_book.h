// The installed fonts the renderer draws with, reached through fontconfig:
// Liberation Mono for fixed pitch, Liberation Sans and Serif for
// proportional spacing. Widths and glyph numbers are cached per character.
#pragma once

#include <cairo.h>

#include <array>
#include <memory>
#include <unordered_map>

#include "platform/pcl/pcl_page_model.h"

namespace zorv::pcl {

class FontBook : public FontMetrics {
 public:
  FontBook();
  ~FontBook() override;
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  double AdvanceEm(const FontKey& font, char32_t code) override;
  unsigned long GlyphIndex(const FontKey& font, char32_t code);
  cairo_font_face_t* Face(const FontKey& font);
  const cairo_font_options_t* Options() const { return options_.get(); }

 private:
  struct Glyph {
    float advance = -1;  // ems; negative: not looked up yet
    unsigned long index = 0;
  };
  struct Entry {
    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* scaled = nullptr;
    std::array<Glyph, 256> low{};
    std::unordered_map<char32_t, Glyph> high;
  };
  Entry& EntryFor(const FontKey& font);
  const Glyph& Lookup(const FontKey& font, char32_t code);

  struct OptionsDeleter {
    void operator()(cairo_font_options_t* o) const { cairo_font_options_destroy(o); }
  };
  std::unique_ptr<cairo_font_options_t, OptionsDeleter> options_;
  std::array<Entry, 12> entries_{};
};

}  // namespace zorv::pcl
